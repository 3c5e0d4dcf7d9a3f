/*
 * Builds a small modal form by hand and returns the line typed into it. Positions and widths are
 * in dialog units, a quarter of the average letter width across and an eighth of the line height
 * down, so the layout grows with the font. InputQueryEx does the work; the two other query
 * functions only choose the password character.
 */
#include "foundation/ui/LxInputQuery.h"

#include "foundation/FormPlacement.h"
#include "foundation/Translate.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr int maxInputLength = 255;

// Scales a length in dialog units, rounding to the nearest pixel.
int mulDiv(int number, int numerator, int denominator)
{
    // Adding half the denominator first rounds non-negative values: 50 units at a letter width of
    // 7 give (350 + 2) / 4 = 88, where the exact value is 87.5.
    return (number * numerator + denominator / 2) / denominator;
}

// The input form; it takes its place over the active window only once shown, when its frame is known.
class InputForm : public QDialog
{
public:
    QPointer<QWidget> centreOn;

protected:
    void showEvent(QShowEvent* event) override
    {
        // The base class runs first.
        QDialog::showEvent(event);
        if (centreOn)
            move(foundation::CentredOn(centreOn->frameGeometry(), frameGeometry().size()));
    }
};

} // namespace

QSize GetAveCharSize(const QFontMetrics& Metrics)
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // 52 is the number of letters in the string; the division drops any fraction.
    return QSize(Metrics.horizontalAdvance(letters) / 52, Metrics.height());
}

bool InputQueryEx(const QString& Caption, const QString& Prompt, QString& Value, QChar PasswordChar)
{
    InputForm form;
    form.setWindowTitle(Caption);
    const QSize unit = GetAveCharSize(form.fontMetrics());
    const int x = unit.width();
    const int y = unit.height();
    const int lineWidth = mulDiv(164, x, 4);

    auto* label = new QLabel(Prompt, &form);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // The height follows from the wrapped prompt, and everything below is placed from it. Qt
    // returns a negative height when there is none, which becomes 0.
    label->setGeometry(mulDiv(8, x, 4), mulDiv(8, y, 8), lineWidth, qMax(0, label->heightForWidth(lineWidth)));

    auto* edit = new QLineEdit(&form);
    // A longer preset stays whole rather than being cut behind the user's back.
    edit->setMaxLength(qMax<qsizetype>(maxInputLength, Value.size()));
    // The limit has to be set before the text, since QLineEdit cuts text to its maximum length. A
    // preset of 300 characters raises the limit to 300.
    edit->setText(Value);
    edit->selectAll();
    if (!PasswordChar.isNull()) {
        edit->setEchoMode(QLineEdit::Password);
        // Qt draws a bullet of its own by default.
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: %1").arg(PasswordChar.unicode()));
    }
    edit->setGeometry(label->x(), label->y() + label->height() + 5, lineWidth, edit->sizeHint().height());

    const int buttonTop = edit->y() + edit->height() + 15;
    const QSize buttonSize(mulDiv(50, x, 4), mulDiv(14, y, 8));
    auto* okButton = new QPushButton(_("OK"), &form);
    // The buttons span units 38 to 88 and 92 to 142, which leaves 38 on either side of the
    // 180-unit form.
    okButton->setGeometry(QRect(QPoint(mulDiv(38, x, 4), buttonTop), buttonSize));
    okButton->setDefault(true);
    QObject::connect(okButton, &QPushButton::clicked, &form, &QDialog::accept);
    auto* cancelButton = new QPushButton(_("Cancel"), &form);
    cancelButton->setGeometry(QRect(QPoint(mulDiv(92, x, 4), buttonTop), buttonSize));
    QObject::connect(cancelButton, &QPushButton::clicked, &form, &QDialog::reject);

    form.setFixedSize(mulDiv(180, x, 4), cancelButton->y() + cancelButton->height() + 13);
    // Read before exec(), because the form itself becomes the active window once it is shown.
    form.centreOn = QApplication::activeWindow();
    edit->setFocus();

    if (form.exec() != QDialog::Accepted)
        return false;
    // The only write to Value, so every other way out leaves the caller's text as it was.
    Value = edit->text();
    return true;
}

bool InputQueryText(const QString& Caption, const QString& Prompt, QString& Value)
{
    // A default QChar is null, which keeps the normal echo mode.
    return InputQueryEx(Caption, Prompt, Value, QChar());
}

bool InputQueryPassword(const QString& Caption, const QString& Prompt, QString& Value)
{
    return InputQueryEx(Caption, Prompt, Value, QLatin1Char('*'));
}
