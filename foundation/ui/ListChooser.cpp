#include "foundation/ui/ListChooser.h"

#include "foundation/Translate.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace foundation {

namespace {

constexpr int kIconSize = 32;

// An entry's picture: its own, else the theme's picture of a program, else an empty square, so that the texts of
// all entries line up.
QIcon iconOf(const QString& Icon)
{
    // A desktop entry names a theme icon, or an image by its absolute path.
    QIcon icon;
    if (QFileInfo(Icon).isAbsolute()) {
        if (QFileInfo(Icon).isFile())
            icon = QIcon(Icon);
    } else if (!Icon.isEmpty()) {
        icon = QIcon::fromTheme(Icon);
    }
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (icon.isNull()) {
        QPixmap blank(kIconSize, kIconSize);
        blank.fill(Qt::transparent);
        icon = QIcon(blank);
    }
    return icon;
}

} // namespace

ListChooser::ListChooser(
    QWidget* Parent, const QString& Caption, const QString& Prompt, const QList<ChoiceItem>& Items, int Index)
    : QDialog(Parent)
    , lbItems(new QListWidget(this))
{
    setObjectName(QStringLiteral("ListChooser"));
    setWindowTitle(Caption);
    auto* prompt = new QLabel(Prompt, this);
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    prompt->setTextFormat(Qt::PlainText);
    prompt->setWordWrap(true);

    lbItems->setObjectName(QStringLiteral("lbItems"));
    lbItems->setIconSize(QSize(kIconSize, kIconSize));
    lbItems->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const ChoiceItem& item : Items)
        lbItems->addItem(new QListWidgetItem(iconOf(item.Icon), item.Text));
    if (Index >= 0 && Index < lbItems->count())
        lbItems->setCurrentRow(Index);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(_("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    buttons->addButton(_("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    ok->setEnabled(Chosen() >= 0);
    connect(lbItems, &QListWidget::itemSelectionChanged, ok, [this, ok] { ok->setEnabled(Chosen() >= 0); });
    // A double-click confirms whatever the style's way of activating an entry is.
    connect(lbItems, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(lbItems);
    layout->addWidget(buttons);
    resize(360, 320);
    lbItems->setFocus();
}

int ListChooser::Chosen() const
{
    const QList<QListWidgetItem*> selected = lbItems->selectedItems();
    return selected.isEmpty() ? -1 : lbItems->row(selected.first());
}

} // namespace foundation
