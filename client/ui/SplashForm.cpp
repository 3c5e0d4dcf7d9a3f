/*
 * Builds the start picture completely in its constructor: the image first, then the two text lines
 * placed relative to the window, then the position on the primary screen and the closing timer.
 * The size of the picture determines the size of the window, and through it the place of the
 * version text and the centring. An unreadable picture is only traced, and the window still
 * appears with its texts.
 */
#include "client/ui/SplashForm.h"

#include "client/ui/DataModuleMain.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxSkinsGlobal.h"
#include "foundation/Translate.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace {

// The size the splash has when its picture cannot be read.
constexpr QSize designSize(410, 277);

// Makes an empty label; the caller sets the text and must call adjustSize() before using its width
// for placing.
QLabel* whiteLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setFont(QFont(QStringLiteral("Arial")));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

} // namespace

TSplash::TSplash(const TSkinModule& Skins, const TdmMain& DataModule, QWidget* Owner)
    : TLxFormOf(QStringLiteral("TSplash"), foundation::FormBorder::None, Owner,
        Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput
            | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("Splash"));
    setAttribute(Qt::WA_TranslucentBackground);
    // No input reaches it, but it is not disabled: a disabled window would draw its picture greyed.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centred anew at every start: a remembered place would only go stale when the work area changes.
    SetStorePlacement(false);

    imgSplash = new QLabel(this);
    imgSplash->setObjectName(QStringLiteral("imgSplash"));
    imgSplash->setAttribute(Qt::WA_TranslucentBackground);
    const QPixmap picture(Skins.SplashFile());
    if (picture.isNull())
        DebugTrace(QStringLiteral("TSplash.FormCreate: cannot read ") + Skins.SplashFile());
    imgSplash->setPixmap(picture);
    const QSize size = picture.isNull() ? designSize : picture.size();
    setFixedSize(size);
    imgSplash->setGeometry(rect());

    // The text labels are created after imgSplash, which stacks them above the picture.
    lblCompany = whiteLabel("lblCompany", this);
    lblCompany->setText(_("© Orvan. All rights reserved."));
    lblCompany->adjustSize();
    lblCompany->move(25, 210);
    lblVersion = whiteLabel("lblVersion", this);
    lblVersion->setText(_("Version: ") + DataModule.GetVersionString(false));
    lblVersion->adjustSize();
    // The right margin equals the left one: in a 410 pixel wide window a text of 100 pixels starts
    // at 410 - 100 - 25 = 285.
    lblVersion->move(width() - lblVersion->width() - lblCompany->x(), lblCompany->y());

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect workArea = screen->availableGeometry();
        // The work area may not begin at 0, so its left and top are added. For 1920 x 1040 at the
        // origin, a 410 x 277 window goes to 755, 382.
        move(workArea.left() + workArea.width() / 2 - size.width() / 2,
            workArea.top() + workArea.height() / 2 - size.height() / 2);
    }

    tmClose = new QTimer(this);
    tmClose->setObjectName(QStringLiteral("tmClose"));
    tmClose->setInterval(5000);
    tmClose->setSingleShot(true);
    connect(tmClose, &QTimer::timeout, this, [this] { tmCloseTimer(); });
    // The time counts from construction, not from the moment the window is shown.
    tmClose->start();
}

void TSplash::tmCloseTimer()
{
    close();
}
