/*
 * Drives the skin classes through real Qt widgets and checks what a user would meet: button
 * widths, shortened captions, dragged window edges, named skin objects and the colours of the
 * default skin. The fixtures build a borderless window, show it and wait until it is exposed,
 * because the simulated mouse input and the geometry checks need a live, laid-out window. For the
 * skin tests a TSkinModule must have run LoadSkins first; the sample functions then copy a set's
 * style sheet onto a window filled with sample content. The tests read single pixels of those
 * windows to tell whether a sheet took effect, and save pictures of them. Child widgets belong to
 * their window, so the raw pointers held by fixtures are not deleted.
 */
#include "foundation/LxSkinsGlobal.h"
#include "foundation/ui/LxForm.h"
#include "foundation/ui/LxLabel.h"
#include "foundation/ui/LxSkinSpeedButton.h"
#include "foundation/ui/LxSkinStatusbar.h"
#include "foundation/ui/LxSkinToolbars.h"
#include "foundation/ui/SkinFrame.h"
#include "foundation/ui/SkinObjects.h"
#include "tests/support/TestPrinters.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

// Skinned controls, named skin objects, frames and the default skin.

namespace {

using namespace foundation;

// The build's program folder, where the skins are copied beside the programs.
const QString programFolder = QStringLiteral(ORVAN_TEST_PROGRAM_FOLDER);

// A borderless form on a plain QWidget. The class name passed in also selects the key under which
// the window's placement is stored, so a test that reads the placement back gives a name of its
// own.
class Window : public TLxFormOf<QWidget>
{
public:
    explicit Window(const QString& className = QStringLiteral("TfrmSkinSample"))
        : TLxFormOf(className, FormBorder::None)
    {
    }
};

// ---------------------------------------------------------------------------------------------------------
// Skinned controls.

TEST(SpeedButtonTest, WidthIsGlyphPlusCaptionPlusMargin)
{
    // The 16 in widthOf below is the icon width set here; change both together.
    TLxSkinToolbar toolbar;
    toolbar.setIconSize(QSize(16, 16));
    auto* button = new TLxSkinSpeedButton(&toolbar);
    toolbar.addWidget(button);
    // Computes the expected width with the button's own font, so the test holds for whatever font
    // the machine has. For a caption 50 pixels wide and a margin of 10 it gives 16 + 50 + 10 = 76.
    const auto widthOf = [button](const QString& caption, int margin) {
        return 16 + button->fontMetrics().horizontalAdvance(caption) + margin;
    };

    button->SetCaption(QStringLiteral("Refresh"));
    // No margin has been set yet, so the 10 is the button's default. The width is read without
    // returning to the event loop, so SetCaption has to resize the button at once.
    EXPECT_EQ(button->width(), widthOf(QStringLiteral("Refresh"), 10));

    button->SetAutoSizeMargin(4);
    EXPECT_EQ(button->width(), widthOf(QStringLiteral("Refresh"), 4));

    // The action's text replaces the caption while the margin of 4 stays. The second check changes
    // only the action, so the button must follow its later changes too.
    QAction action(QStringLiteral("Up one directory"));
    button->SetAction(&action);
    EXPECT_EQ(button->width(), widthOf(QStringLiteral("Up one directory"), 4));
    action.setText(QStringLiteral("Home"));
    EXPECT_EQ(button->width(), widthOf(QStringLiteral("Home"), 4));

    // Without AutoSize the width stays as it is, whatever the caption.
    button->SetAutoSize(false);
    // The expected width is still that of Home, the last caption set while AutoSize was on.
    button->SetCaption(QStringLiteral("A caption much longer than before"));
    EXPECT_EQ(button->width(), widthOf(QStringLiteral("Home"), 4));
}

TEST(SpeedButtonTest, AnIconOnlyButtonCountsNoCaption)
{
    TLxSkinSpeedButton button;
    QPixmap glyph(20, 20);
    glyph.fill(Qt::black);
    button.setIcon(QIcon(glyph));
    button.setIconSize(QSize(20, 20));
    button.setToolButtonStyle(Qt::ToolButtonIconOnly);
    button.SetCaption(QStringLiteral("New"));
    // 20 for the glyph plus the default margin of 10; the caption New adds nothing in the
    // icon-only style.
    EXPECT_EQ(button.width(), 30);
}

// A button that shows only a picture is still named for assistive technology: by its hint, as the mouse shows it.
TEST(SpeedButtonTest, AssistiveTechnologyNamesAnIconOnlyButtonByItsHint)
{
    TLxSkinToolbar toolbar;
    QLabel hints;
    QAction send(QStringLiteral("Send"));
    send.setObjectName(QStringLiteral("AcSend"));
    send.setToolTip(QStringLiteral("Send the message (Ctrl+Enter)"));
    // The toolbar makes the button from the action and derives its object name: AcSend becomes
    // btnSend, which is how the button is found below.
    toolbar.AddActionButtons({ &send }, &hints);
    auto* button = toolbar.findChild<TLxSkinSpeedButton*>(QStringLiteral("btnSend"));
    ASSERT_NE(button, nullptr);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Asks for the interface on every call, so a changed hint is read afresh. Without an interface
    // it gives an empty string, and the comparison fails instead of following a null pointer.
    const auto name = [button] {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(name(), QStringLiteral("Send the message (Ctrl+Enter)"));

    // The hint changes with the action, and the name with it; a button without an action has its own hint.
    send.setToolTip(QStringLiteral("Send now"));
    EXPECT_EQ(name(), QStringLiteral("Send now"));
    TLxSkinSpeedButton views;
    views.setToolTip(QStringLiteral("View (F4)"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&views);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("View (F4)"));
}

TEST(LxLabelTest, ShortensWhatItDrawsAndKeepsItsCaption)
{
    TLxLabel label;
    const QString caption = QStringLiteral("Connecting to the server of the music library");
    label.setText(caption);
    label.SetShortenCaption(true);
    label.resize(120, 20);

    const QString drawn = label.DrawnText();
    EXPECT_TRUE(drawn.endsWith(QStringLiteral("..."))) << drawn.toStdString();
    // With the three dots taken off, the rest must be the beginning of the caption: the text is
    // cut at its end and nowhere else.
    EXPECT_TRUE(caption.startsWith(drawn.chopped(3)));
    EXPECT_LE(label.fontMetrics().horizontalAdvance(drawn), 120);
    EXPECT_EQ(label.text(), caption);

    // Two pixels are too narrow even for the dots, yet they are still drawn: the shortening stops
    // there and does not go on to an empty text.
    label.resize(2, 20);
    EXPECT_EQ(label.DrawnText(), QStringLiteral("..."));

    // Shortening at the end is switched off first, so that the result below comes from path
    // shortening alone.
    label.SetShortenCaption(false);
    label.SetMinimizePath(true);
    label.setText(QStringLiteral("/home/alice/Music/Albums/2024/track.mp3"));
    // The width fits exactly the expected form plus 2 pixels to spare. Keeping Albums as well
    // would need more room, so the leading folders home, alice, Music and Albums must all give way
    // to the dots, while the root slash and the file name stay.
    label.resize(label.fontMetrics().horizontalAdvance(QStringLiteral("/.../2024/track.mp3")) + 2, 20);
    EXPECT_EQ(label.DrawnText(), QStringLiteral("/.../2024/track.mp3"));
}

// A shown window with a status bar at its bottom. The bar and its grip are children of the window
// and go with it.
class StatusbarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected rectangles in the tests below are counted from this geometry.
        window.setGeometry(100, 100, 400, 300);
        auto* layout = new QVBoxLayout(&window);
        layout->addStretch();
        bar = new TLxSkinStatusbar(&window);
        layout->addWidget(bar);
        window.show();
        // Both this check and the one for the grip are fatal, and a fatal failure in SetUp keeps
        // the test body from running, so the tests may use the pointers unchecked.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        grip = bar->findChild<QWidget*>(QStringLiteral("SizeGrip"));
        ASSERT_TRUE(grip);
    }

    // Presses, moves once and releases. The positions are in the widget's own coordinates, and by
    // is the offset from the press.
    void drag(QWidget* widget, QPoint from, QPoint by)
    {
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        QTest::mouseMove(widget, from + by);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, from + by);
    }

    Window window;
    TLxSkinStatusbar* bar = nullptr;
    QWidget* grip = nullptr;
};

TEST_F(StatusbarTest, TheGripSizesTheWindowFromItsCorner)
{
    EXPECT_EQ(grip->cursor().shape(), Qt::SizeFDiagCursor);
    drag(grip, grip->rect().center(), QPoint(30, 20));
    // The top left corner stays put and only the size grows: 400 + 30 by 300 + 20.
    EXPECT_EQ(window.geometry(), QRect(100, 100, 430, 320));
}

TEST_F(StatusbarTest, APressBesideTheGripDoesNothing)
{
    // The point (5, 5) lies at the left end of the bar, away from the grip in the right corner.
    drag(bar, QPoint(5, 5), QPoint(30, 20));
    EXPECT_EQ(window.geometry(), QRect(100, 100, 400, 300));
}

TEST_F(StatusbarTest, AMaximisedWindowIsNotSized)
{
    window.showMaximized();
    // Read after maximising, so the test does not depend on the size of the screen. The drag goes
    // inwards, where a window that did react would have room to shrink.
    const QRect maximized = window.geometry();
    drag(grip, grip->rect().center(), QPoint(-30, -20));
    EXPECT_EQ(window.geometry(), maximized);
    EXPECT_TRUE(window.isMaximized());
}

// ---------------------------------------------------------------------------------------------------------
// Frames.

class FrameTest : public ::testing::Test
{
protected:
    // The frame makes the title strip but leaves its placing to the window, so it is put into the
    // layout here. Without margins the strip spans the full 400 pixels, on which the drag
    // positions rely.
    void SetUp() override
    {
        window.setWindowTitle(QStringLiteral("Orvan"));
        window.setGeometry(100, 100, 400, 300);
        frame = new SkinFrame(&window, SkinFrame::Minimize | SkinFrame::Maximize | SkinFrame::Close);
        own = frame->AddButton(QStringLiteral("btnHelp"), QStringLiteral("Help (Ctrl+4 or F1)"));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame->TitleStrip());
        body = new QLabel(QStringLiteral("body"), &window);
        layout->addWidget(body, 1);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Looks a button up by object name anywhere in the window; null when no push button has that
    // name.
    QPushButton* button(const char* name) { return window.findChild<QPushButton*>(QString::fromLatin1(name)); }

    // A class name of its own, because the closing test reads the placement stored under it.
    Window window { QStringLiteral("TfrmFrameSample") };
    SkinFrame* frame = nullptr;
    QPushButton* own = nullptr;
    QLabel* body = nullptr;
};

TEST_F(FrameTest, TheStripHoldsTheCaptionAndNamedButtonsInOrder)
{
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    auto* caption = window.findChild<QLabel*>(QStringLiteral("Caption"));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->text(), QStringLiteral("Orvan"));
    // The caption must follow a title set after the frame was made, not only the one it started
    // with.
    window.setWindowTitle(QStringLiteral("Orvan (alice)"));
    EXPECT_EQ(caption->text(), QStringLiteral("Orvan (alice)"));

    // The buttons are found in child order, which need not be their order on screen, so the names
    // are sorted by x position. The sort looks each button up by name again, so the names have to
    // be unique. Help was added after the frame had made its own buttons, and still has to stand
    // to the left of them.
    QStringList order;
    for (QPushButton* b : frame->TitleStrip()->findChildren<QPushButton*>())
        order.append(b->objectName());
    std::sort(order.begin(), order.end(), [this](const QString& a, const QString& b) {
        return window.findChild<QWidget*>(a)->x() < window.findChild<QWidget*>(b)->x();
    });
    EXPECT_EQ(order, QStringList({ "btnHelp", "Minimize", "Maximize", "Close" }));
    EXPECT_EQ(button("Close")->toolTip(), QStringLiteral("Close"));
}

TEST_F(FrameTest, TheBareSurfaceMovesTheWindowAndAButtonDoesNot)
{
    // A third of 400 is x = 133, a spot clear of the buttons at the right end.
    const QPoint onStrip(frame->TitleStrip()->width() / 3, 5);
    QTest::mousePress(frame->TitleStrip(), Qt::LeftButton, {}, onStrip);
    QTest::mouseMove(frame->TitleStrip(), onStrip + QPoint(40, 25));
    QTest::mouseRelease(frame->TitleStrip(), Qt::LeftButton, {}, onStrip + QPoint(40, 25));
    // The window started at (100, 100) and moves by the offset of the drag: 100 + 40 and 100 + 25.
    EXPECT_EQ(window.pos(), QPoint(140, 125));

    // A label takes no press: it is bare surface too.
    QTest::mousePress(body, Qt::LeftButton, {}, QPoint(5, 5));
    // Ten pixels to the right from where the first drag ended: 140 + 10 = 150, with y still 125.
    QTest::mouseMove(body, QPoint(15, 5));
    QTest::mouseRelease(body, Qt::LeftButton, {}, QPoint(15, 5));
    EXPECT_EQ(window.pos(), QPoint(150, 125));

    // The same kind of drag, begun on a button, must leave the window at (150, 125).
    QTest::mousePress(own, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseMove(own, QPoint(33, 23));
    QTest::mouseRelease(own, Qt::LeftButton, {}, QPoint(33, 23));
    EXPECT_EQ(window.pos(), QPoint(150, 125));
}

TEST_F(FrameTest, FrameButtonsMaximiseRestoreAndClose)
{
    // One button does both: the first click maximises, the second restores. The windowMaximized
    // property has to change along with the state; as a dynamic property it can be used as a
    // selector in a style sheet.
    QTest::mouseClick(button("Maximize"), Qt::LeftButton);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_TRUE(button("Maximize")->property("windowMaximized").toBool());
    QTest::mouseClick(button("Maximize"), Qt::LeftButton);
    EXPECT_FALSE(window.isMaximized());
    EXPECT_FALSE(button("Maximize")->property("windowMaximized").toBool());

    QTest::mouseClick(button("Close"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    // Closing through the frame is a close of the window: its placement is stored.
    platform::registry::RegistryHive hive;
    // The window opened at x = 100 and was maximised and restored in between, so the restored
    // position is what must be stored. The hive gives the value as text.
    EXPECT_EQ(hive.readValue(PlacementStore::keyPath(QStringLiteral("TfrmFrameSample")), QStringLiteral("Left")),
        QStringLiteral("100"));
}

// ---------------------------------------------------------------------------------------------------------
// Named skin objects.

class SkinObjectsTest : public ::testing::Test
{
protected:
    // The widgets get their object names before SkinObjects is made, since it finds them by name
    // and starts to watch for presses on those already there. The area is given no layout here;
    // hosting a widget provides one.
    void SetUp() override
    {
        window.resize(420, 200);
        cancel = new QPushButton(QStringLiteral("Cancel"), &window);
        cancel->setObjectName(QStringLiteral("cancelbutton"));
        cancel->setGeometry(300, 150, 90, 28);
        from = new QLabel(&window);
        from->setObjectName(QStringLiteral("fromlabel"));
        from->setGeometry(10, 10, 260, 20);
        volume = new QSlider(Qt::Horizontal, &window);
        volume->setObjectName(QStringLiteral("volumetrackbar"));
        volume->setRange(0, 100);
        volume->setGeometry(10, 150, 120, 20);
        area = new QWidget(&window);
        area->setObjectName(QStringLiteral("trackinfoarea"));
        area->setGeometry(10, 40, 300, 40);
        objects = new SkinObjects(&window);
        // Each press adds one entry to both lists, so pressed and rects have matching indexes.
        QObject::connect(objects, &SkinObjects::MouseDownEvent, [this](const QString& name, const QRect& rect) {
            pressed.append(name);
            rects.append(rect);
        });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    Window window;
    QPushButton* cancel = nullptr;
    QLabel* from = nullptr;
    QSlider* volume = nullptr;
    QWidget* area = nullptr;
    SkinObjects* objects = nullptr;
    QStringList pressed;
    QList<QRect> rects;
};

TEST_F(SkinObjectsTest, FindsObjectsByNameWithTheirRectangles)
{
    EXPECT_EQ(objects->FindSkinObject(QStringLiteral("cancelbutton")), cancel);
    EXPECT_EQ(objects->SkinObjectRect(QStringLiteral("cancelbutton")), QRect(300, 150, 90, 28));
    EXPECT_EQ(objects->GetSkinObjectWidth(QStringLiteral("fromlabel")), 260);
    // Absent objects answer "none" everywhere and take no changes.
    EXPECT_EQ(objects->FindSkinObject(QStringLiteral("skipfilebutton")), nullptr);
    // The width of an absent object is -1, which tells it from a present one of width 0.
    EXPECT_EQ(objects->GetSkinObjectWidth(QStringLiteral("skipfilebutton")), -1);
    EXPECT_TRUE(objects->SkinObjectRect(QStringLiteral("skipfilebutton")).isNull());
    EXPECT_FALSE(objects->IsButtonDown(QStringLiteral("skipfilebutton")));
    // These two calls have nothing to check afterwards; they must simply do nothing for an absent
    // name. The label below is made with the window as its parent, so it has an owner even though
    // the hosting is refused.
    objects->SetButtonDown(QStringLiteral("skipfilebutton"), true);
    objects->SetSkinLabel(QStringLiteral("skipfilebutton"), QStringLiteral("x"));
    EXPECT_FALSE(objects->HostInArea(QStringLiteral("timearea"), new QLabel(&window)));
}

TEST_F(SkinObjectsTest, APressIsReportedByNameAndRectangle)
{
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The centre of the 120 pixel wide track bar is x = 59, about half of the range from 0 to 100.
    // The check below allows 5 either way, since the handle takes up part of the length.
    QTest::mousePress(volume, Qt::LeftButton, {}, volume->rect().center());
    QTest::mouseRelease(volume, Qt::LeftButton, {}, volume->rect().center());

    auto* skip = new QPushButton(QStringLiteral("Skip file"), &window);
    skip->setObjectName(QStringLiteral("skipfilebutton"));
    skip->setGeometry(200, 150, 90, 28);
    // A child added to a window that is already visible stays hidden until it is shown.
    skip->show();
    // The button was made after SkinObjects, so its presses are noticed only once the objects are
    // watched anew. The second call shows that watching twice does not report a press twice: each
    // name occurs once in the list below.
    objects->WatchObjects();
    objects->WatchObjects();
    QTest::mouseClick(skip, Qt::LeftButton);

    EXPECT_EQ(pressed, QStringList({ "cancelbutton", "volumetrackbar", "skipfilebutton" }));
    // The track bar went to the pressed place, half way.
    EXPECT_NEAR(objects->TrackBarValue(QStringLiteral("volumetrackbar")), 50, 5);
    // Value gives an empty rectangle for a missing index, so an unreported press shows up as a
    // failed comparison, not as an access past the end.
    EXPECT_EQ(rects.value(0), QRect(300, 150, 90, 28));
    EXPECT_EQ(rects.value(2), QRect(200, 150, 90, 28));
}

TEST_F(SkinObjectsTest, StatesValuesHintsAndLabels)
{
    objects->SetEnabled(QStringLiteral("cancelbutton"), false);
    EXPECT_FALSE(objects->IsEnabled(QStringLiteral("cancelbutton")));
    objects->SetHint(QStringLiteral("cancelbutton"), QStringLiteral("Cancel the transfer"));
    EXPECT_EQ(cancel->toolTip(), QStringLiteral("Cancel the transfer"));

    // The down state is kept apart from Qt's checked state, which stays false. The button is still
    // disabled at this point and takes the state all the same.
    objects->SetButtonDown(QStringLiteral("cancelbutton"), true);
    EXPECT_TRUE(objects->IsButtonDown(QStringLiteral("cancelbutton")));
    EXPECT_FALSE(cancel->isChecked());
    objects->SetButtonDown(QStringLiteral("cancelbutton"), false);
    EXPECT_FALSE(objects->IsButtonDown(QStringLiteral("cancelbutton")));
    // The switch state is set on a slider here: it goes by object name and is not limited to
    // buttons.
    objects->SetSwitchOn(QStringLiteral("volumetrackbar"), true);
    EXPECT_TRUE(objects->IsSwitchOn(QStringLiteral("volumetrackbar")));

    objects->SetTrackBarValue(QStringLiteral("volumetrackbar"), 42);
    EXPECT_EQ(objects->TrackBarValue(QStringLiteral("volumetrackbar")), 42);

    const QString path = QStringLiteral("/home/alice/Music/Albums/2024/Summer/a-long-file-name.mp3");
    objects->SetSkinLabel(QStringLiteral("fromlabel"), QStringLiteral("From: ") + path);
    // This answers the caption as shown, not the full text that was set. The words before the path
    // and the whole file name are kept, folders are dropped from the front of the path, and the
    // result must fit the label's 260 pixels.
    const QString shown = objects->SkinLabelCaption(QStringLiteral("fromlabel"));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("From: /..."))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("a-long-file-name.mp3"))) << shown.toStdString();
    EXPECT_LE(from->fontMetrics().horizontalAdvance(shown), 260);
}

TEST_F(SkinObjectsTest, AnAreaHostsAWidgetThatFillsIt)
{
    auto* label = new TLxLabel(&window);
    ASSERT_TRUE(objects->HostInArea(QStringLiteral("trackinfoarea"), label));
    // HostInArea gave the area its layout. Activating it applies the geometry now, without waiting
    // for the event loop.
    area->layout()->activate();
    EXPECT_EQ(label->parentWidget(), area);
    EXPECT_EQ(label->geometry(), area->rect());
    // The label was made after the window was shown and would stay hidden by itself, so the
    // hosting has to show it.
    EXPECT_FALSE(label->isHidden());
}

// ---------------------------------------------------------------------------------------------------------
// The default skin: every set of its own, and the look.

QColor pixel(QWidget* widget, QPoint at)
{
    // Paints the widget with its children into an image. The image is in device pixels, so the
    // position equals widget coordinates at a device pixel ratio of 1.
    return widget->grab().toImage().pixelColor(at);
}

// A sample of the main window: frameless, title strip with the view buttons, tool bar, folder line, file list
// and status bar.
std::unique_ptr<Window> sampleMainWindow(const TSkinModule& skin)
{
    // The window is returned unshown; the caller shows it and waits for it. Its colours come from
    // the sheet of the main set, which stays without effect if that set was not loaded.
    auto window = std::make_unique<Window>(QStringLiteral("TfrmMain"));
    window->setObjectName(QStringLiteral("frmMain"));
    window->setWindowTitle(QStringLiteral("Orvan (alice)"));
    window->resize(680, 460);
    window->setStyleSheet(skin.sdMain.StyleSheet);
    auto* frame = new SkinFrame(window.get(), SkinFrame::Minimize | SkinFrame::Maximize | SkinFrame::Close);
    // The first entry names its type, which the entries in bare braces then take on. The hint is
    // left empty and the caption is set as the button's text.
    for (const auto& [name, caption] :
        { std::pair { "btnAppFiles", "Files" }, { "btnAppMail", "Mail" }, { "btnAppMobile", "Web Files / Blog" },
            { "btnPlayer", "Player" }, { "btnHelp", "Help" }, { "btnLogout", "Logout" } })
        frame->AddButton(QString::fromLatin1(name), QString())->setText(QString::fromLatin1(caption));
    // The states can be set only now that the buttons exist: a name that is not found is ignored
    // without a word. The helper goes when the function returns, while the window passes to the
    // caller.
    SkinObjects objects(window.get());
    objects.SetButtonDown(QStringLiteral("btnAppFiles"), true);
    objects.SetEnabled(QStringLiteral("btnAppMail"), false);

    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(frame->TitleStrip());
    auto* toolbar = new TLxSkinToolbar(window.get());
    toolbar->setObjectName(QStringLiteral("tbFiles"));
    toolbar->setIconSize(QSize(16, 16));
    for (const char* caption : { "Home", "Up", "Refresh", "View", "Search" }) {
        auto* button = new TLxSkinSpeedButton(toolbar);
        button->SetCaption(QString::fromLatin1(caption));
        toolbar->addWidget(button);
    }
    layout->addWidget(toolbar);
    auto* directory = new TLxLabel(window.get());
    directory->setObjectName(QStringLiteral("lblDirectory"));
    directory->SetMinimizePath(true);
    directory->setText(QStringLiteral("/My Work Files/Projects/2024/Quarterly reports/Drafts"));
    layout->addWidget(directory);
    auto* files = new QTreeWidget(window.get());
    files->setObjectName(QStringLiteral("lvFiles"));
    files->setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Modified") });
    files->setRootIsDecorated(false);
    files->setAlternatingRowColors(true);
    // Each item is made with the tree as its parent, which adds it as a top-level row and owns it.
    for (const auto& row :
        { QStringList { "My Backups", "", "2024-03-02 09:14" }, QStringList { "My Music", "", "2024-02-27 18:40" },
            QStringList { "My Photo Album", "", "2024-01-12 11:05" },
            QStringList { "Budget 2024.ods", "48.20 kB", "2024-03-04 16:22" },
            QStringList { "Holiday.jpg", "2.41 MB", "2023-08-19 20:01" },
            QStringList { "Notes.txt", "912 bytes", "2024-03-05 08:30" } })
        new QTreeWidgetItem(files, row);
    // Rows count from 0, so this selects Budget 2024.ods and the picture shows a selected row
    // among plain ones.
    files->setCurrentItem(files->topLevelItem(3));
    files->header()->resizeSection(0, 320);
    layout->addWidget(files, 1);
    auto* status = new TLxSkinStatusbar(window.get());
    status->setObjectName(QStringLiteral("sbFiles"));
    status->addWidget(new QLabel(QStringLiteral("6 items, 2.46 MB used of 5.00 GB")), 1);
    auto* gauge = new QProgressBar(status);
    gauge->setObjectName(QStringLiteral("sgProgress"));
    gauge->setFixedWidth(130);
    gauge->setValue(40);
    status->addPermanentWidget(gauge);
    layout->addWidget(status);
    return window;
}

// Puts the common input controls into one dialog, so that the sheet of the skinform set is seen on
// each of them. The outer margins of 16 and 14 leave a bare edge, where the tests read the
// background colour.
std::unique_ptr<TLxForm> sampleDialog(const TSkinModule& skin)
{
    auto dialog = std::make_unique<TLxForm>(QStringLiteral("TfrmShareFolder"), FormBorder::Sizeable);
    dialog->setWindowTitle(QStringLiteral("Share folder"));
    dialog->resize(420, 330);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->setContentsMargins(16, 14, 16, 14);
    auto* title = new QLabel(QStringLiteral("Share \"Holiday 2024\" with a password"), dialog.get());
    title->setObjectName(QStringLiteral("lblTitle"));
    layout->addWidget(title);
    auto* group = new QGroupBox(QStringLiteral("Password"), dialog.get());
    auto* form = new QFormLayout(group);
    auto* password = new QLineEdit(group);
    password->setEchoMode(QLineEdit::Password);
    password->setText(QStringLiteral("secret"));
    form->addRow(QStringLiteral("Password:"), password);
    auto* confirm = new QLineEdit(group);
    confirm->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Confirm:"), confirm);
    auto* access = new QComboBox(group);
    access->addItems({ QStringLiteral("Read only"), QStringLiteral("Read and write") });
    form->addRow(QStringLiteral("Access:"), access);
    layout->addWidget(group);
    auto* notify = new QCheckBox(QStringLiteral("Mail the password to the recipients"), dialog.get());
    notify->setChecked(true);
    layout->addWidget(notify);
    // Radio buttons under the same parent exclude each other, so checking the second one below
    // leaves this one off and the picture shows both states.
    layout->addWidget(new QRadioButton(QStringLiteral("Keep the share until I remove it"), dialog.get()));
    auto* expire = new QRadioButton(QStringLiteral("Remove the share after 30 days"), dialog.get());
    expire->setChecked(true);
    layout->addWidget(expire);
    layout->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);
    dialog->setStyleSheet(skin.sdSkinForm.StyleSheet);
    return dialog;
}

std::unique_ptr<Window> sampleTransferWindow(const TSkinModule& skin)
{
    auto window = std::make_unique<Window>(QStringLiteral("TfrmTransfer"));
    window->setObjectName(QStringLiteral("frmTransfer"));
    window->setWindowTitle(QStringLiteral("Downloading..."));
    window->resize(381, 180);
    auto* frame = new SkinFrame(window.get(), SkinFrame::Minimize);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(frame->TitleStrip());
    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 10, 14, 12);
    body->setSpacing(6);
    layout->addLayout(body, 1);
    // Adds an empty, named label below the previous one. The order of the calls is the order on
    // screen, and the texts are filled in later by name.
    auto label = [&](const char* name) {
        auto* l = new QLabel(window.get());
        l->setObjectName(QString::fromLatin1(name));
        body->addWidget(l);
    };
    label("fromlabel");
    label("tolabel");
    auto* gauge = new QProgressBar(window.get());
    gauge->setObjectName(QStringLiteral("gauge"));
    gauge->setRange(0, 1000);
    gauge->setValue(420);
    // A fixed text without placeholders, so it does not follow the value; 420 of 1000 is the 42 %
    // it mentions.
    gauge->setFormat(QStringLiteral("1.20 MB of 2.85 MB downloaded (42 %)"));
    body->addWidget(gauge);
    label("elapsedlabel");
    label("speedlabel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const auto& [name, caption] : { std::pair { "skipfilebutton", "Skip file" }, { "cancelbutton", "Cancel" } }) {
        auto* b = new QPushButton(QString::fromLatin1(caption), window.get());
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
    }
    body->addLayout(buttons);
    window->setStyleSheet(skin.sdTransfer.StyleSheet);
    // SetSkinLabel fits a text to the width its label has at that moment. The window is not shown
    // yet, so the layout has to hand out the widths first, and the sheet is set before that
    // because it may change fonts and sizes.
    layout->activate();
    SkinObjects objects(window.get());
    objects.SetSkinLabel(
        QStringLiteral("fromlabel"), QStringLiteral("From: /My Music/Albums/Quiet evenings/03 - Slow river.mp3"));
    objects.SetSkinLabel(QStringLiteral("tolabel"),
        QStringLiteral("To: /home/alice/Downloads/Music/Quiet evenings/03 - Slow river.mp3"));
    // The sample figures agree with each other: at 100 kB/s, 1.20 MB take 12 s and the remaining
    // 1.65 MB about 16 s, and 100 kB/s times 8 is 0.8 Mb/s.
    objects.SetSkinLabel(QStringLiteral("elapsedlabel"), QStringLiteral("Time elapsed: 12 s (0 m and 16 s left)"));
    objects.SetSkinLabel(QStringLiteral("speedlabel"), QStringLiteral("Average speed: 100 kB/s (0.8 Mb/s)"));
    return window;
}

std::unique_ptr<Window> samplePlayer(const TSkinModule& skin)
{
    auto window = std::make_unique<Window>(QStringLiteral("TfrmPlayer"));
    window->setObjectName(QStringLiteral("frmPlayer"));
    window->setWindowTitle(QStringLiteral("Orvan Player"));
    window->resize(409, 222);
    auto* frame = new SkinFrame(window.get(), SkinFrame::Close);
    frame->AddButton(QStringLiteral("playlistbutton"), QStringLiteral("Show/Hide Playlist"));
    frame->AddButton(QStringLiteral("minbutton"), QString());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(frame->TitleStrip());
    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 12, 14, 12);
    body->setSpacing(10);
    layout->addLayout(body, 1);
    auto* display = new QHBoxLayout;
    auto* info = new QWidget(window.get());
    info->setObjectName(QStringLiteral("trackinfoarea"));
    // With this attribute the style paints the background, since a bare QWidget draws nothing of
    // its own.
    info->setAttribute(Qt::WA_StyledBackground);
    info->setFixedHeight(40);
    display->addWidget(info, 1);
    auto* time = new QWidget(window.get());
    time->setObjectName(QStringLiteral("timearea"));
    time->setAttribute(Qt::WA_StyledBackground);
    time->setFixedSize(84, 40);
    display->addWidget(time);
    body->addLayout(display);
    auto* position = new QSlider(Qt::Horizontal, window.get());
    position->setObjectName(QStringLiteral("positiontrackbar"));
    position->setRange(0, 100);
    body->addWidget(position);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(6);
    for (const char* name : { "prevbutton", "playbutton", "pausebutton", "stopbutton", "nextbutton" }) {
        auto* b = new QPushButton(window.get());
        b->setObjectName(QString::fromLatin1(name));
        controls->addWidget(b);
    }
    controls->addStretch();
    for (const char* name : { "shuffleswitch", "repeatallbutton", "muteswitch" }) {
        auto* b = new QPushButton(window.get());
        b->setObjectName(QString::fromLatin1(name));
        controls->addWidget(b);
    }
    auto* volumeBar = new QSlider(Qt::Horizontal, window.get());
    volumeBar->setObjectName(QStringLiteral("volumetrackbar"));
    volumeBar->setRange(0, 100);
    volumeBar->setFixedWidth(70);
    controls->addWidget(volumeBar);
    body->addLayout(controls);
    window->setStyleSheet(skin.sdPlayer.StyleSheet);

    SkinObjects objects(window.get());
    auto* track = new TLxLabel(window.get());
    // With the window at 409 pixels, at most 409 - 2 - 28 - 84 = 295 remain for the track beside
    // the margins and the time, so a long title is shown cut off with dots.
    track->SetShortenCaption(true);
    track->setText(QStringLiteral("Quiet evenings - 03 - Slow river (live at the harbour, extended version)"));
    // The areas must already be in the window under these names. Both labels start out as children
    // of the window and move into their area.
    objects.HostInArea(QStringLiteral("trackinfoarea"), track);
    objects.HostInArea(QStringLiteral("timearea"), new QLabel(QStringLiteral("01:23"), window.get()));
    // Both sliders run from 0 to 100, so 35 and 60 are percentages of their length.
    objects.SetTrackBarValue(QStringLiteral("positiontrackbar"), 35);
    objects.SetTrackBarValue(QStringLiteral("volumetrackbar"), 60);
    objects.SetButtonDown(QStringLiteral("playbutton"), true);
    objects.SetSwitchOn(QStringLiteral("shuffleswitch"), true);
    return window;
}

// Writes two pictures of the widget, one as grabbed and one at double density. A failed assertion
// leaves only this function, not the calling test, and needs it to return void.
void saveShot(QWidget* widget, const QString& name)
{
    const QString folder = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    QDir().mkpath(folder);
    ASSERT_TRUE(widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    // The same at twice the scale, as on a high-density screen.
    QImage doubled(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    doubled.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels, so it is cleared before the widget is painted on it.
    // With the ratio of 2, a dialog of 420 by 330 fills 840 by 660 pixels with finer detail, not
    // with a larger layout.
    doubled.fill(Qt::transparent);
    widget->render(&doubled);
    ASSERT_TRUE(doubled.save(folder + QLatin1Char('/') + name + QStringLiteral("@2x.png")));
}

TEST(DefaultSkinTest, EverySetLoadsAndTheSplashIsThere)
{
    TSkinModule skin(programFolder, QStringLiteral("Orvan"));
    skin.LoadSkins();
    for (TSkinData* set : skin.sets())
        EXPECT_TRUE(set->Loaded) << set->Name.toStdString();
    QImage splash(skin.SplashFile());
    // The image is null when the file is absent and also when it cannot be decoded.
    EXPECT_FALSE(splash.isNull());
}

TEST(DefaultSkinTest, ScreenshotsOfSampleWindows)
{
    TSkinModule skin(programFolder, QStringLiteral("Orvan"));
    skin.LoadSkins();
    // This sheet applies to the whole application, beneath the sheets that the windows carry
    // themselves. It is taken off at the end so that it does not colour the windows of later
    // tests.
    qApp->setStyleSheet(skin.sdDynamic.StyleSheet);

    const std::unique_ptr<Window> main = sampleMainWindow(skin);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    saveShot(main.get(), QStringLiteral("main-window"));
    // One pixel near the top edge of the strip stands for the whole main sheet. MissingSetTest
    // checks the same place and colour, so a change of the skin's colour has to be made in both.
    EXPECT_EQ(pixel(main->findChild<QWidget*>(QStringLiteral("TitleStrip")), QPoint(300, 4)), QColor(0xEC, 0xEE, 0xF1));

    const std::unique_ptr<TLxForm> dialog = sampleDialog(skin);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    saveShot(dialog.get(), QStringLiteral("dialog"));
    // The point (2, 2) lies within the dialog's margins, where no child covers the background.
    EXPECT_EQ(pixel(dialog.get(), QPoint(2, 2)), QColor(0xF4, 0xF5, 0xF7));

    const std::unique_ptr<Window> transfer = sampleTransferWindow(skin);
    transfer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(transfer.get()));
    saveShot(transfer.get(), QStringLiteral("transfer-window"));

    const std::unique_ptr<Window> player = samplePlayer(skin);
    player->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(player.get()));
    saveShot(player.get(), QStringLiteral("player"));
    qApp->setStyleSheet(QString());
}

// The parameter is the name of the skin set whose file is left out.
class MissingSetTest : public ::testing::TestWithParam<const char*>
{
};

// Builds a full copy of the installed skin in a temporary folder, removes one file and loads the
// rest. The missing set must be the only one not loaded, and the windows must lose their look only
// if their own set is the one removed.
TEST_P(MissingSetTest, TheOtherSetsStillApply)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString exeFolder = folder.path() + QLatin1Char('/');
    TSkinModule skin(exeFolder, QStringLiteral("Orvan"));
    TSkinModule installed(programFolder, QStringLiteral("Orvan"));
    // The sets know their names before anything is loaded, so SkinFile can give both the source
    // and the target path. Names such as help/help lie in a subfolder, which must be made first
    // because QFile::copy does not create folders.
    for (TSkinData* set : skin.sets()) {
        const QString target = skin.SkinFile(set->Name);
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::copy(installed.SkinFile(set->Name), target));
    }
    const QString missing = QString::fromLatin1(GetParam());
    // Has to happen before LoadSkins. The assertion also catches a parameter that does not match
    // the file of any set.
    ASSERT_TRUE(QFile::remove(skin.SkinFile(missing)));

    skin.LoadSkins();

    for (TSkinData* set : skin.sets())
        EXPECT_EQ(set->Loaded, set->Name != missing) << set->Name.toStdString();
    const std::unique_ptr<Window> main = sampleMainWindow(skin);
    const std::unique_ptr<TLxForm> dialog = sampleDialog(skin);
    main->show();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // No application-wide sheet is set here, so the two colours come from the windows' own sheets.
    // Without skinform/skinform the strip keeps its colour and the dialog loses it; without
    // baseskin both keep theirs.
    const bool mainSkinned
        = pixel(main->findChild<QWidget*>(QStringLiteral("TitleStrip")), QPoint(300, 4)) == QColor(0xEC, 0xEE, 0xF1);
    const bool dialogSkinned = pixel(dialog.get(), QPoint(2, 2)) == QColor(0xF4, 0xF5, 0xF7);
    EXPECT_EQ(mainSkinned, missing != QStringLiteral("main"));
    EXPECT_EQ(dialogSkinned, missing != QStringLiteral("skinform/skinform"));
}

INSTANTIATE_TEST_SUITE_P(EachSet, MissingSetTest,
    ::testing::Values("main", "skinform/skinform", "baseskin", "help/help", "transfer/transfer", "player/player",
        "playlist/playlist"),
    [](const auto& instance) {
        // Test names may hold only letters, digits and underscores, so the part before the slash
        // is used: skinform/skinform becomes skinform. For main there is no slash, indexOf gives
        // -1, and left then returns the whole name. The shortened names must stay distinct.
        QString name = QString::fromLatin1(instance.param);
        return name.left(name.indexOf(QLatin1Char('/'))).toStdString();
    });

} // namespace
