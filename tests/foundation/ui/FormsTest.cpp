/*
 * Drives real windows and dialogs through show, move, close and activation, and checks what the
 * user would see and what is left in the registry. Placement records are keyed by class name, so
 * two windows given the same name share one record: the first writes it on an accepted close and
 * the next picks it up when shown. The view tests build one window with a panel of three views and
 * let a manager switch among them, watching visibility, focus, action state and one widget that
 * moves between the views. Tests that send keys or check focus first wait for their window to
 * become active, since Qt gives focus only inside the active window.
 */
#include "foundation/FormPlacement.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/EmbeddedPanelUnit.h"
#include "foundation/ui/LxForm.h"
#include "foundation/ui/LxMCForms.h"
#include "foundation/ui/LxViews.h"
#include "tests/support/TestPrinters.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

// Window base and embedded views: placement, close queries, shortcuts, view switching.

namespace {

using namespace foundation;
using platform::registry::RegistryHive;

// Doubles as the registry key of the record, so a second SampleWindow in a test finds what the
// first one stored.
const QString sampleClass = QStringLiteral("TfrmSample");

class SampleWindow : public TLxFormOf<QWidget>
{
public:
    explicit SampleWindow(FormBorder border = FormBorder::Sizeable, const QString& className = sampleClass)
        : TLxFormOf(className, border)
    {
        // These are the designed bounds. A test that expects 30, 40, 400 or 300 is checking that a
        // stored value was absent, rejected or ignored.
        setGeometry(30, 40, 400, 300);
    }

    bool refuseClose = false;

protected:
    bool CloseQuery() override { return !refuseClose; }
};

// Takes the dialog route, where accept() and reject() end the window as well as close().
class SampleDialog : public TLxForm
{
public:
    SampleDialog(FormBorder border, const QString& className)
        : TLxForm(className, border)
    {
        setGeometry(30, 40, 400, 300);
    }

    bool refuseClose = false;

protected:
    bool CloseQuery() override { return !refuseClose; }
};

class PlacementTest : public ::testing::Test
{
protected:
    // A missing value and an empty one both come back as an empty string, so tests for absence use
    // values() or keyExists() instead.
    QString value(const QString& className, const char* name) const
    {
        return hive.readValue(PlacementStore::keyPath(className), QString::fromLatin1(name)).value_or(QString());
    }
    // A failed ASSERT leaves only this helper: the test is marked as failed but carries on with
    // its next line.
    void store(const QString& className, const char* name, const char* text)
    {
        ASSERT_TRUE(
            hive.writeValue(PlacementStore::keyPath(className), QString::fromLatin1(name), QString::fromLatin1(text)));
    }
    QStringList values(const QString& className) const { return hive.valueNames(PlacementStore::keyPath(className)); }

    RegistryHive hive;
};

TEST_F(PlacementTest, AnAcceptedCloseStoresAllFiveValues)
{
    SampleWindow window;
    window.show();
    // Moved after show(), so the numbers stored on close can't be confused with the designed
    // bounds.
    window.setGeometry(50, 60, 420, 310);

    ASSERT_TRUE(window.close());

    EXPECT_EQ(value(sampleClass, "Left"), QStringLiteral("50"));
    EXPECT_EQ(value(sampleClass, "Top"), QStringLiteral("60"));
    EXPECT_EQ(value(sampleClass, "Width"), QStringLiteral("420"));
    EXPECT_EQ(value(sampleClass, "Height"), QStringLiteral("310"));
    EXPECT_EQ(value(sampleClass, "State"), QStringLiteral("wsNormal"));

    // A new window of the class comes back where the last one closed.
    SampleWindow again;
    // The constructor has already set the designed bounds, so the stored ones must be applied at
    // show to win.
    again.show();
    EXPECT_EQ(again.geometry(), QRect(50, 60, 420, 310));
}

TEST_F(PlacementTest, ARefusedCloseStoresNothing)
{
    SampleWindow window;
    window.show();
    window.refuseClose = true;

    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(values(sampleClass).isEmpty());
}

TEST_F(PlacementTest, WithoutStorePlacementACloseStoresNothing)
{
    SampleWindow window;
    window.SetStorePlacement(false);
    window.show();

    ASSERT_TRUE(window.close());
    EXPECT_TRUE(values(sampleClass).isEmpty());
}

TEST_F(PlacementTest, AMaximisedWindowStoresItsStateAndTheBoundsItReturnsTo)
{
    {
        SampleWindow window;
        window.show();
        // The normal bounds are set before maximising because they, not the size of the maximised
        // window, are what Left and Width must hold afterwards.
        window.setGeometry(50, 60, 420, 310);
        window.showMaximized();
        ASSERT_TRUE(window.isMaximized());
        ASSERT_TRUE(window.close());
    }
    EXPECT_EQ(value(sampleClass, "State"), QStringLiteral("wsMaximized"));
    EXPECT_EQ(value(sampleClass, "Left"), QStringLiteral("50"));
    EXPECT_EQ(value(sampleClass, "Width"), QStringLiteral("420"));

    SampleWindow again;
    again.show();
    EXPECT_TRUE(again.isMaximized());
    // Leaving the maximised state shows that the restored window also got its normal bounds back,
    // not just its state.
    again.showNormal();
    EXPECT_EQ(again.geometry(), QRect(50, 60, 420, 310));
}

TEST_F(PlacementTest, FixedDialogsNeverReadOrWriteARecord)
{
    const QString storedClass = QStringLiteral("TdlgStored");
    // The record is partial on purpose. A write on close would add Top, Height and State or turn
    // 999 into 400, and a read on show would move the dialog to Left 5.
    store(storedClass, "Left", "5");
    store(storedClass, "Width", "999");
    for (const FormBorder border : { FormBorder::Dialog, FormBorder::Single }) {
        SampleDialog stored(border, storedClass);
        stored.show();
        EXPECT_EQ(stored.geometry(), QRect(30, 40, 400, 300));
        stored.accept();

        // A class with no record covers the other half: closing it must not even create the key.
        SampleDialog fresh(border, QStringLiteral("TdlgFresh"));
        fresh.show();
        fresh.accept();
    }
    EXPECT_EQ(values(storedClass), QStringList({ "Left", "Width" }));
    EXPECT_EQ(value(storedClass, "Width"), QStringLiteral("999"));
    EXPECT_FALSE(hive.keyExists(PlacementStore::keyPath(QStringLiteral("TdlgFresh"))));
}

TEST_F(PlacementTest, ADialogsOwnCloseQueryCanKeepItOpen)
{
    const QString dialogClass = QStringLiteral("TdlgSizeable");
    SampleDialog dialog(FormBorder::Sizeable, dialogClass);
    dialog.show();
    dialog.refuseClose = true;

    // accept() also asks CloseQuery, so a refusal keeps the dialog open just as it does for
    // close().
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.close());
    EXPECT_TRUE(values(dialogClass).isEmpty());

    dialog.refuseClose = false;
    // Once the query agrees, a rejected dialog still stores its placement: the result code has no
    // bearing on it.
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(value(dialogClass, "Width"), QStringLiteral("400"));
}

TEST_F(PlacementTest, BadStoredValuesStillOpenTheWindow)
{
    // Each value falls back on its own. "1e3" is not taken as a whole number and "wide" is no
    // number, so Left stays 30 and Width 400; a Height of 0 is no usable size, so 300 stays; only
    // Top is good and becomes 70.
    store(sampleClass, "Left", "1e3");
    store(sampleClass, "Top", "70");
    store(sampleClass, "Width", "wide");
    store(sampleClass, "Height", "0");
    store(sampleClass, "State", "wsSideways");

    SampleWindow window;
    window.show();

    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(30, 70, 400, 300));
    EXPECT_FALSE(window.isMaximized() || window.isMinimized());
}

TEST_F(PlacementTest, ACornerOffTheDesktopKeepsTheDesignedBoundsButNotTheState)
{
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // One past the right edge: a desktop at x 0 that is 1920 wide gives 1921. The temporary byte
    // array lives until the end of this statement, so the pointer stays valid during the call.
    store(sampleClass, "Left", QByteArray::number(desktop.x() + desktop.width() + 1).constData());
    // Top is valid by itself, yet the test expects 40 rather than 10: a corner off the desktop
    // discards the stored position as a whole, while State still applies.
    store(sampleClass, "Top", "10");
    store(sampleClass, "State", "wsMaximized");

    SampleWindow window;
    window.show();

    EXPECT_TRUE(window.isMaximized());
    window.showNormal();
    EXPECT_EQ(window.geometry(), QRect(30, 40, 400, 300));
}

TEST_F(PlacementTest, RestorePositionMovesWithoutResizing)
{
    store(sampleClass, "Left", "70");
    store(sampleClass, "Top", "80");
    store(sampleClass, "Width", "999");
    store(sampleClass, "Height", "888");

    SampleWindow player(FormBorder::Single);
    player.resize(409, 222);
    // Called directly and without a show. Only Left and Top are used, so the stored 999 by 888
    // must leave 409 by 222 alone.
    player.RestorePosition();

    EXPECT_EQ(player.geometry(), QRect(70, 80, 409, 222));
}

TEST_F(PlacementTest, CenterOnFormHalvesTowardZero)
{
    SampleWindow main;
    main.setGeometry(100, 100, 400, 300);
    SampleWindow transfer(FormBorder::None, QStringLiteral("TfrmTransfer"));
    // Odd sizes expose the rounding. Halving each size separately gives 100 + 200 - 100 = 200 and
    // 100 + 150 - 50 = 200, whereas halving the differences, 199 / 2 = 99, would give 199 for
    // both.
    transfer.setGeometry(0, 0, 201, 101);

    transfer.CenterOnForm(main);

    EXPECT_EQ(transfer.pos(), QPoint(100 + 200 - 100, 100 + 150 - 50));
}

TEST(ShortcutTest, AnInactiveWindowsShortcutDoesNothing)
{
    SampleWindow background(FormBorder::Sizeable, QStringLiteral("TfrmBackground"));
    auto* action = new QAction(&background);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    // Even a shortcut made application-wide stays with its window.
    action->setShortcutContext(Qt::ApplicationShortcut);
    // The action must be added to the widget, not merely be its child, for Qt to register the
    // shortcut there.
    background.addAction(action);
    int triggered = 0;
    QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });
    SampleWindow active(FormBorder::Sizeable, QStringLiteral("TfrmActive"));
    background.show();
    active.show();

    active.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    QTest::keyClick(&active, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(triggered, 0);

    // The same key now fires, which proves that the earlier zero came from the window being
    // inactive and not from a dead shortcut.
    background.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&background));
    QTest::keyClick(&background, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);
}

TEST(MailWindowTest, HasItsOwnTaskbarEntryAndGoesWithItsOwner)
{
    auto owner = std::make_unique<SampleWindow>();
    owner->show();
    // The owner is the parent and deletes the form, so the test never does. QPointer turns null
    // when that happens, which makes the deletion observable.
    QPointer<TLxMCForm> mail = new TLxMCForm(QStringLiteral("TLxFrameRead"), FormBorder::Sizeable, owner.get());
    mail->show();

    EXPECT_TRUE(mail->isWindow());
    // The native window handle exists only once the form has been shown, so this must hold before
    // the handle is used.
    ASSERT_TRUE(mail->windowHandle());
    // A transient parent would tie the form to its owner's window and could cost it a separate
    // taskbar entry, so the link must be absent although the QObject parent is set.
    EXPECT_EQ(mail->windowHandle()->transientParent(), nullptr);

    owner.reset();
    EXPECT_TRUE(mail.isNull());
}

// ---------------------------------------------------------------------------------------------------------
// Embedded views.

// Records each view's showing and hiding in order, and whether another view was visible when one was shown.
class ViewRecorder : public QObject
{
public:
    explicit ViewRecorder(const QList<TLxView*>& views)
        : m_views(views)
    {
        for (TLxView* view : views)
            view->installEventFilter(this);
    }

    QStringList events;
    bool twoVisible = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // ShowToParent and HideToParent follow a widget's own show and hide calls, even while an
        // ancestor is hidden. For the same reason the check on the other views uses isHidden()
        // rather than isVisible().
        if (event->type() == QEvent::ShowToParent) {
            events.append(QStringLiteral("show ") + watched->objectName());
            for (TLxView* view : m_views)
                twoVisible = twoVisible || (view != watched && !view->isHidden());
        } else if (event->type() == QEvent::HideToParent) {
            events.append(QStringLiteral("hide ") + watched->objectName());
        }
        // False lets the event go on to the view, so recording doesn't change its behaviour.
        return false;
    }

private:
    QList<TLxView*> m_views;
};

// The window owns the widgets made in SetUp, directly or through the panel, and the pointers here
// only refer to them. It is declared first and so destroyed last, after the manager that refers to
// the views.
class ViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        outside = new QLineEdit(&window);
        layout->addWidget(outside);
        panel = new TEmbeddedFormPanel(&window);
        layout->addWidget(panel);
        shared = new QWidget(&window);
        shared->setObjectName(QStringLiteral("pnlAds"));
        // The order fixes the indexes used throughout: 0 is search, 1 is welcome and 2 is blog.
        for (const char* name : { "search", "welcome", "blog" }) {
            auto* view = new TLxView(panel);
            view->setObjectName(QString::fromLatin1(name));
            auto* viewLayout = new QVBoxLayout(view);
            auto* edit = new QLineEdit(view);
            viewLayout->addWidget(edit);
            auto* target = new QWidget(view);
            new QVBoxLayout(target);
            viewLayout->addWidget(target);
            view->DefaultFocusControl = edit;
            auto* actions = new ActionList(view);
            auto* action = new QAction(view);
            // Capturing name by value copies only the pointer, which stays valid after the loop
            // because it points to a string literal.
            actions->OnExecute(action, [this, name] { executed.append(QString::fromLatin1(name)); });
            actions->SetOnUpdate([this, name] { updated.append(QString::fromLatin1(name)); });
            view->ActionList = actions;
            view->SetToolbar(shared, target);
            views.append(view);
            manager.Add(view);
        }
    }

    QAction* actionOf(int index) { return views.at(index)->ActionList->actions().at(0); }
    // Relies on creation order: the line edit is the view's first child widget and the toolbar
    // target the second. The shared panel, when moved in, comes after its target and doesn't shift
    // the index.
    QWidget* targetOf(int index) { return views.at(index)->findChildren<QWidget*>().at(1); }

    QWidget window;
    QLineEdit* outside = nullptr;
    TEmbeddedFormPanel* panel = nullptr;
    QWidget* shared = nullptr;
    QList<TLxView*> views;
    TLxViewManager manager;
    QStringList executed;
    QStringList updated;
};

TEST_F(ViewsTest, ViewsAreMadeHiddenInsideTheirPanel)
{
    for (TLxView* view : views) {
        EXPECT_EQ(view->parentWidget(), panel);
        EXPECT_TRUE(view->isHidden());
        EXPECT_EQ(view->FormLink()->objectName(), QStringLiteral("FormLink"));
    }
    // Each new view links itself to the panel, so the last one made holds the link.
    EXPECT_EQ(panel->FormLink(), views.last()->FormLink());
}

TEST_F(ViewsTest, OthersAreHiddenInListOrderBeforeTheNewOneShows)
{
    window.show();
    // Shown directly, past the manager, so that two views are open at once and the order of hiding
    // can be seen. The recorder is made afterwards to keep these shows out of its list.
    views.at(0)->show();
    views.at(2)->show();
    ViewRecorder recorder(views);

    manager.SetActiveView(views.at(1));

    EXPECT_EQ(recorder.events, QStringList({ "hide search", "hide blog", "show welcome" }));
    EXPECT_FALSE(recorder.twoVisible);
    EXPECT_EQ(manager.CurrentView(), views.at(1));
}

TEST_F(ViewsTest, HiddenViewsHaveTheirActionsSuspended)
{
    manager.SetActiveView(views.at(1));

    EXPECT_TRUE(views.at(0)->ActionListSuspended());
    EXPECT_FALSE(views.at(1)->ActionListSuspended());
    EXPECT_TRUE(views.at(2)->ActionListSuspended());
    // All three are triggered and updated alike, so a single "welcome" in executed means the two
    // suspended lists swallowed their calls.
    for (int i = 0; i < 3; ++i) {
        actionOf(i)->trigger();
        views.at(i)->ActionList->UpdateActions();
    }
    EXPECT_EQ(executed, QStringList({ "welcome" }));
    // Once when shown, once when asked.
    EXPECT_EQ(updated, QStringList({ "welcome", "welcome" }));
}

// Every view binds F5 in the one window: only the shown view's action may hold it, or the key would be ambiguous
// and fire none of them.
TEST_F(ViewsTest, OnlyTheShownViewsKeyActsAndTheOthersGetTheirKeysBack)
{
    for (int i = 0; i < 3; ++i) {
        actionOf(i)->setShortcut(QKeySequence(Qt::Key_F5));
        window.addAction(actionOf(i));
    }
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Visits every view and returns to welcome, so a key taken away when a view is hidden must
    // also come back when it is shown again.
    for (int shown : { 1, 2, 0, 1 }) {
        manager.SetActiveView(views.at(shown));
        // The key goes to whatever has focus, so this needs the switch to have put focus inside
        // the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    }

    EXPECT_EQ(executed, QStringList({ "welcome", "blog", "search", "welcome" }));
    for (int i : { 0, 2 })
        EXPECT_TRUE(actionOf(i)->shortcuts().isEmpty()) << i;
    manager.SetActiveView(nullptr);
    // Resuming the list by hand, with no view active, is enough to give the action its saved key
    // back.
    views.at(0)->SetActionListSuspended(false);
    EXPECT_EQ(actionOf(0)->shortcut(), QKeySequence(Qt::Key_F5));
}

TEST_F(ViewsTest, NoViewHidesAllAndLeavesTheSharedPanelWhereItWas)
{
    window.show();
    manager.SetActiveView(views.at(2));
    ASSERT_EQ(shared->parentWidget(), targetOf(2));
    EXPECT_FALSE(shared->isHidden());

    manager.SetActiveView(nullptr);

    for (TLxView* view : views)
        EXPECT_TRUE(view->isHidden());
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(manager.CurrentView(), nullptr);
    // The panel stays in blog's target, out of sight with it, until another view is shown.
    EXPECT_EQ(shared->parentWidget(), targetOf(2));
}

TEST_F(ViewsTest, TheSharedPanelMovesIntoEachShownView)
{
    shared->hide();
    manager.SetActiveView(views.at(0));
    EXPECT_EQ(shared->parentWidget(), targetOf(0));
    manager.SetActiveView(views.at(1));
    EXPECT_EQ(shared->parentWidget(), targetOf(1));
    // The window took it out of sight; moving does not show it.
    EXPECT_TRUE(shared->isHidden());
}

TEST_F(ViewsTest, ActivatingTheCurrentViewAgainShowsAndFocusesIt)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    manager.SetActiveView(views.at(0));
    // Focus is moved away and the actions suspended by hand, so that activating the current view
    // has something to repair. Returning early because the view is unchanged would fail here.
    outside->setFocus();
    views.at(0)->SetActionListSuspended(true);
    ASSERT_TRUE(outside->hasFocus());

    manager.SetActiveView(views.at(0));

    EXPECT_TRUE(views.at(0)->isVisible());
    EXPECT_TRUE(views.at(0)->DefaultFocusControl->hasFocus());
    EXPECT_FALSE(views.at(0)->ActionListSuspended());
}

TEST_F(ViewsTest, AViewWhoseFocusControlCannotTakeFocusStillShows)
{
    // A disabled widget can't take focus, and that must not stop the rest of the activation.
    views.at(1)->DefaultFocusControl->setEnabled(false);
    manager.SetActiveView(views.at(1));
    EXPECT_FALSE(views.at(1)->isHidden());
    EXPECT_FALSE(views.at(1)->ActionListSuspended());
}

TEST_F(ViewsTest, APanelRefusesItsOwnWindowAndIgnoresItsCurrentLink)
{
    TFormLink* current = panel->FormLink();
    panel->SetFormLink(current);
    EXPECT_EQ(panel->FormLink(), current);

    // This link stands for the window that contains the panel. Embedding it would make the window
    // a child of its own descendant, so the panel must keep its current link and the window must
    // stay without a parent.
    TFormLink ownWindow(&window);
    panel->SetFormLink(&ownWindow);
    EXPECT_EQ(panel->FormLink(), current);
    EXPECT_EQ(window.parentWidget(), nullptr);

    panel->SetFormLink(nullptr);
    EXPECT_EQ(panel->FormLink(), nullptr);
    EXPECT_EQ(panel->LinkedForm(), nullptr);
    // Unlinking leaves the embedded views where they are.
    EXPECT_EQ(views.last()->parentWidget(), panel);
}

} // namespace
