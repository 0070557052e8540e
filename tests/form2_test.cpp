// The Qt window on Qt's offscreen platform: its description and layout rule, the grid
// filled by a scan on the scan's own thread, "Scan" and "Save list" pressed with the
// mouse, the error box, sorting, copying, tooltips, dropping a folder and closing during
// a scan.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gui/qt/form2.h"
#include "gui/qt/window_settings.h"
#include "gui/shared/row_order.h"
#include "gui/shared/window_design.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "results/list_file.h"
#include "tests/scan_results.h"
#include "tests/test_fixtures.h"
#include "tools/game_writer.h"
#include "tools/package_writer.h"

namespace korvane::qt {
namespace {

using testing::TempFolder;

// Watches for the next modal error box, records what it shows and presses its OK
// button, so code that runs the box's own message loop returns to the test. Arm it
// before the action that should show the box.
class ErrorBoxWatcher {
public:
    struct Seen {
        int boxes = 0;
        std::string caption;
        std::string text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        Qt::WindowModality modality = Qt::NonModal;
    };

    // `press`: the button the box is closed with.
    explicit ErrorBoxWatcher(QMessageBox::StandardButton press = QMessageBox::Ok) : press_(press) {
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }

    const Seen& seen() const { return seen_; }

private:
    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            timer_.start();  // the box is not up yet: look again on the next turn
            return;
        }
        ++seen_.boxes;
        seen_.caption = box->windowTitle().toStdString();
        seen_.text = box->text().toStdString();
        seen_.icon = box->icon();
        seen_.buttons = box->standardButtons();
        seen_.modality = box->windowModality();
        box->button(press_)->click();
    }

    QMessageBox::StandardButton press_;
    QTimer timer_;
    Seen seen_;
};

tools::PackagePlan Plan(const std::string& patchName, std::uint32_t mediaId, std::vector<tools::TableEntry> entries) {
    tools::PackagePlan plan;
    plan.mediaId = tools::IdFromValue(mediaId);
    plan.patchName = patchName;
    plan.entries = std::move(entries);
    return plan;
}

class Form2Test : public ::testing::Test {
protected:
    void SetUp() override { form_ = std::make_unique<TForm2>(folder_.Folder()); }

    // Shows the window restored (not maximised) at a client size and lets it settle.
    void ShowWithClientSize(int width, int height) {
        form_->setWindowState(Qt::WindowNoState);
        form_->show();
        form_->resize(width, height);
        QCoreApplication::processEvents();
    }

    void Press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Lets the event loop run, as it does for the user, until the scan has ended.
    void WaitForScan() {
        while (form_->Controller().Running()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    void ScanAndWait() {
        Press(form_->Button1);
        WaitForScan();
    }

    QAbstractItemModel* View() const { return form_->Grid->model(); }
    std::string Shown(int row, int column) const { return View()->index(row, column).data().toString().toStdString(); }
    // The status's parts as shown, without the isolates around names, joined by " | ".
    std::string StatusShown() const {
        std::string shown;
        for (const QLabel* part : std::initializer_list<const QLabel*>{form_->StatusFolder, form_->StatusGames,
                                                                         form_->StatusMessage, form_->StatusCounts}) {
            if (part->isVisibleTo(form_->Status)) {
                QString text = part->text();
                text.remove(QChar(0x2068)).remove(QChar(0x2069));
                shown += (shown.empty() ? "" : " | ") + text.toStdString();
            }
        }
        return shown;
    }
    std::vector<std::string> ShownColumn(int column) const {
        std::vector<std::string> texts;
        for (int row = 0; row < View()->rowCount(); ++row) {
            texts.push_back(Shown(row, column));
        }
        return texts;
    }

    void Write(const std::string& name, const tools::PackagePlan& plan) {
        std::string error;
        ASSERT_TRUE(tools::WritePackage(folder_.File(name), plan, &error)) << error;
    }

    // What the core's scan of the folder saves: the list in listing order.
    std::string CoreList() const {
        Results results;
        ScanFolder(folder_.Folder(), results);
        return BuildSummaryList(results).Text();
    }

    std::string ListFile() const { return folder_.File(kListFileName); }

    void ClickTitle(int column) {
        QHeaderView* titles = form_->Grid->horizontalHeader();
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(titles->sectionViewportPosition(column) + 5, titles->height() / 2));
    }

    // Drags `path` over the window; when it is taken, drops it. Returns whether it was.
    bool DragAndDrop(const std::string& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form_.get(), &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form_.get(), &drop);
        return true;
    }

    TempFolder folder_;
    std::unique_ptr<TForm2> form_;
};

TEST_F(Form2Test, TheDescriptionIsAppliedWhenTheWindowIsCreated) {
    EXPECT_EQ(form_->windowTitle().toStdString(), "Korvane 0.4 Test");
    EXPECT_EQ(form_->size(), QSize(881, 522));
    EXPECT_EQ(form_->font().pixelSize(), 11);
    EXPECT_EQ(form_->font().family().toStdString(), "Tahoma");  // as asked; fontconfig substitutes

    struct Expected {
        QWidget* widget;
        QRect geometry;
    };
    const Expected controls[] = {
        {form_->Button1, QRect(33, 472, 75, 25)},
        {form_->Grid, QRect(5, 8, 866, 422)},  // the layout rule at the designed client size
        {form_->OpenButton, QRect(116, 472, 96, 25)},
        {form_->GamesButton, QRect(220, 472, 80, 25)},
        {form_->Status, QRect(308, 472, 445, 25)},  // the rest of the band between the buttons
        {form_->Button2, QRect(761, 472, 75, 25)},
    };
    for (const Expected& e : controls) {
        EXPECT_EQ(e.widget->geometry(), e.geometry) << e.widget->metaObject()->className();
        EXPECT_EQ(e.widget->font().pixelSize(), 11);
    }
    // The captions are unchanged; "&" marks the access keys Alt+S and Alt+L.
    EXPECT_EQ(form_->Button1->text().toStdString(), "&Scan");
    EXPECT_EQ(form_->Button2->text().toStdString(), "Save &list");
    EXPECT_EQ(form_->OpenButton->text().toStdString(), "&Open folder...");
    EXPECT_EQ(form_->GamesButton->text().toStdString(), "&Games...");

    // The focus chain follows the controls as they stand, top to bottom and left to
    // right; the status text takes no focus.
    const std::vector<QWidget*> ours = {form_->Grid, form_->Button1, form_->OpenButton, form_->GamesButton,
                                        form_->Button2};
    std::vector<QWidget*> chain;
    QWidget* widget = ours[0];
    do {
        if (std::find(ours.begin(), ours.end(), widget) != ours.end()) {
            chain.push_back(widget);
        }
        widget = widget->nextInFocusChain();
    } while (widget != ours[0] && chain.size() < 10);
    EXPECT_EQ(chain, ours);
    EXPECT_EQ(form_->Status->focusPolicy(), Qt::NoFocus);

    form_->ShowAsDesigned();
    EXPECT_TRUE(form_->windowState().testFlag(Qt::WindowMaximized));
    EXPECT_TRUE(form_->isVisible());
}

TEST_F(Form2Test, TheGridHasItsTitlesColumnWidthsRowHeightAndBehaviour) {
    ResultView* grid = form_->Grid;
    ASSERT_EQ(View()->columnCount(), 9);
    const char* titles[] = {"", "Filename", "Patch Name", "MediaID", "MediaID (XEXs)", "Region (XEXs)",
                            "Game", "Version", "Fits"};
    const int widths[] = {20, 243, 344, 64, 174, 512, 260, 90, 150};
    const QFontMetrics titleFont = grid->horizontalHeader()->fontMetrics();
    const int arrow = grid->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, grid->horizontalHeader());
    for (int column = 0; column < 9; ++column) {
        EXPECT_EQ(View()->headerData(column, Qt::Horizontal).toString().toStdString(), titles[column]);
        // The design's width, unless the title and the sort arrow need more.
        const int least = form_->MinimumColumnWidth(column);
        EXPECT_GE(least, titleFont.horizontalAdvance(titles[column]) + arrow);
        // (The widths wanted: those shown are made narrower where the grid is narrow.)
        if (column == gui::kColFits) {
            EXPECT_EQ(grid->horizontalHeader()->sectionSize(column), 0);  // hidden until a game is chosen
        } else if (column != kColMediaId) {
            EXPECT_EQ(form_->Settings().ColumnWidths[static_cast<std::size_t>(column)], std::max(widths[column], least))
                << "column " << column;
        }
    }
    // The media ID column shows its eight digits whole, the widest ones too.
    const QFontMetrics cellFont(grid->font());
    EXPECT_GE(grid->columnWidth(kColMediaId), cellFont.horizontalAdvance("DDDDDDDD") + 2 * grid->TextMargin());
    EXPECT_GE(grid->columnWidth(kColMediaId), widths[kColMediaId]);
    // Whether a package fits shows only once a game is chosen.
    EXPECT_TRUE(grid->isColumnHidden(gui::kColFits));
    // A column dragged narrower than its title and the sort arrow stops there.
    grid->horizontalHeader()->resizeSection(3, 10);
    EXPECT_EQ(grid->columnWidth(3), form_->MinimumColumnWidth(3));
    EXPECT_EQ(grid->horizontalHeader()->height(), 20);  // the title row
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 20);
    EXPECT_FALSE(grid->verticalHeader()->isVisible());

    // Column borders can be dragged; rows cannot be resized; cells cannot be edited.
    EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_EQ(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(grid->showGrid());

}

// Every column is in sight without scrolling sideways, at the screens' usual sizes, with
// a game chosen and rows shown; wider, the columns take the widths wanted again.
TEST_F(Form2Test, EveryColumnFitsAt1280x800And800x600) {
    for (int i = 0; i < 40; ++i) {
        Write("p" + std::to_string(i), testing::SamplePackage(static_cast<std::uint32_t>(i), "P"));
    }
    TempFolder games;
    tools::XexPlan xex;
    ASSERT_TRUE(tools::WriteBytes(games.File("game.xex"), tools::BuildXex(xex)));
    form_->AddGames(games.File("game.xex"));
    ShowWithClientSize(881, 522);
    ScanAndWait();
    ASSERT_FALSE(form_->Grid->isColumnHidden(gui::kColFits));
    for (const QSize size : {QSize(1280, 800 - 40), QSize(800, 600 - 40), QSize(gui::kMinClientWidth, 400)}) {
        SCOPED_TRACE(size.width());
        ShowWithClientSize(size.width(), size.height());
        QCoreApplication::processEvents();
        EXPECT_FALSE(form_->Grid->horizontalScrollBar()->isVisible() && size.width() >= 800);
        int total = 0;
        for (int column = 0; column < gui::kWindowColumnCount; ++column) {
            total += form_->Grid->columnWidth(column);
            EXPECT_GE(form_->Grid->columnWidth(column), form_->MinimumColumnWidth(column)) << column;
        }
        if (size.width() >= 800) {
            EXPECT_LE(total, form_->Grid->viewport()->width());
        }
    }
    ShowWithClientSize(2400, 800);
    for (int column = 0; column < gui::kWindowColumnCount; ++column) {
        EXPECT_EQ(form_->Grid->columnWidth(column), form_->Settings().ColumnWidths[static_cast<std::size_t>(column)]);
    }
}

TEST_F(Form2Test, ResizingFollowsTheLayoutRuleDownToTheMinimumSize) {
    struct Case {
        int width, height;
    };
    const Case cases[] = {{881, 522}, {1000, 700}, {gui::kMinClientWidth, gui::kMinClientHeight}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ShowWithClientSize(c.width, c.height);
        ASSERT_EQ(form_->size(), QSize(c.width, c.height));
        const gui::Layout layout = gui::LayoutFor(c.width, c.height);
        const auto rect = [](const gui::Rect& r) { return QRect(r.Left, r.Top, r.Width, r.Height); };
        EXPECT_EQ(form_->Grid->geometry(), rect(layout.Grid));
        EXPECT_EQ(form_->Button1->geometry(), rect(layout.ScanButton));
        EXPECT_EQ(form_->Button2->geometry(), rect(layout.SaveButton));
        EXPECT_EQ(form_->OpenButton->geometry(), rect(layout.OpenButton));
        EXPECT_EQ(form_->GamesButton->geometry(), rect(layout.GamesButton));
        EXPECT_EQ(form_->Status->geometry(), rect(layout.StatusText));
    }
    EXPECT_EQ(form_->Button2->geometry(), QRect(gui::kMinClientWidth - 120, gui::kMinClientHeight - 50, 75, 25));

    // Smaller it does not get, so no control ever overlaps another.
    ShowWithClientSize(150, 90);
    EXPECT_EQ(form_->size(), QSize(gui::kMinClientWidth, gui::kMinClientHeight));
    EXPECT_FALSE(form_->Button1->geometry().intersects(form_->Status->geometry()));
    EXPECT_FALSE(form_->Status->geometry().intersects(form_->Button2->geometry()));
    EXPECT_FALSE(form_->Grid->geometry().intersects(form_->Button1->geometry()));
}

TEST_F(Form2Test, SaveListIsOffUntilAScanHasRunAndThenWritesEvenTheEmptyList) {
    ShowWithClientSize(881, 522);
    testing::WriteFileText(ListFile(), "a list the user kept\r\n");
    EXPECT_EQ(View()->rowCount(), 0);
    EXPECT_TRUE(form_->Button1->isEnabled());
    EXPECT_FALSE(form_->Button2->isEnabled());
    EXPECT_EQ(StatusShown(), "Press \"Scan\" to list the title update packages in " + folder_.Path());
    Press(form_->Button2);
    QTest::keyClick(form_->Button2, Qt::Key_Return);
    EXPECT_EQ(testing::ReadFileText(ListFile()), "a list the user kept\r\n");

    ScanAndWait();  // the folder holds no package
    EXPECT_TRUE(form_->Button2->isEnabled());
    QTest::keyClick(form_->Button2, Qt::Key_Return);  // the keyboard presses it too
    EXPECT_EQ(testing::ReadFileText(ListFile()), "");
    EXPECT_EQ(form_->Status->toolTip().toStdString(),
              "Scanned " + folder_.Path() + ": 0 packages. Saved to " + ListFile());
}

TEST_F(Form2Test, ScanFillsTheGridAsRowsArriveAndSaveListWritesTheList) {
    Write("alpha.tu", Plan("Alpha Update 1", 0x11223344, {tools::PatchEntry(20, tools::IdFromValue(0xA1A2A3A4), 0xFFFFFFFF)}));
    Write("beta.tu", Plan("Caf\xE9 Racer", 0x55667788, {}));  // a Windows-1252 byte in the name
    Write("gamma.tu", Plan("Gamma", 0x99AABBCC,
                           {tools::PatchEntry(20, tools::IdFromValue(0x01020304), 0x00FF00FF),
                            tools::PatchEntry(40, tools::IdFromValue(0x05060708), 0x00FE0000)}));
    testing::WriteFileText(folder_.File("notes.txt"), "not a package");
    ShowWithClientSize(881, 522);

    int inserted = 0;
    int resets = 0;
    QObject::connect(form_->Rows(), &QAbstractItemModel::rowsInserted,
                     [&inserted](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    QObject::connect(form_->Rows(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });

    Press(form_->Button1);
    // The scan runs on its own thread: "Scan" is "Stop" and "Save list" is off until its
    // end is drained.
    EXPECT_TRUE(form_->Button1->isEnabled());
    EXPECT_EQ(form_->Button1->text().toStdString(), "S&top");
    EXPECT_FALSE(form_->Button2->isEnabled());
    WaitForScan();
    EXPECT_TRUE(form_->Button1->isEnabled());
    EXPECT_EQ(form_->Button1->text().toStdString(), "&Scan");
    EXPECT_TRUE(form_->Button2->isEnabled());

    ASSERT_EQ(View()->rowCount(), 3);
    EXPECT_EQ(inserted, 3);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(ShownColumn(0), (std::vector<std::string>{"1", "2", "3"}));  // listing order

    // Find each package's row by its name.
    struct ExpectedRow {
        std::vector<std::string> shown;  // columns 1 to 5 as the grid shows them
    };
    const ExpectedRow expectedRows[] = {
        {{"alpha.tu", "Alpha Update 1", "11223344", "A1A2A3A4 ", "FFFFFFFF - Region Free"}},
        {{"beta.tu", "Caf\u00E9 Racer", "55667788", "", ""}},
        {{"gamma.tu", "Gamma", "99AABBCC", "01020304 05060708 ", "00FE0000 - PAL(E)"}},
    };
    for (int row = 0; row < 3; ++row) {
        const std::string name = Shown(row, 1);
        const ExpectedRow* match = nullptr;
        for (const ExpectedRow& expected : expectedRows) {
            if (expected.shown[0] == name) {
                match = &expected;
            }
        }
        ASSERT_NE(match, nullptr) << name;
        for (int column = 1; column < 6; ++column) {
            EXPECT_EQ(Shown(row, column), match->shown[static_cast<std::size_t>(column - 1)])
                << name << " column " << column;
        }
    }
    EXPECT_EQ(StatusShown(), "Scanned " + folder_.Path() + " | 3 packages");

    Press(form_->Button2);
    EXPECT_EQ(testing::ReadFileText(ListFile()), CoreList());  // bytes as in the packages
    EXPECT_NE(testing::ReadFileText(ListFile()).find("beta.tu - Caf\xE9 Racer [55667788] [] - \r\n"), std::string::npos);
    EXPECT_EQ(form_->Status->toolTip().toStdString(),
              "Scanned " + folder_.Path() + ": 3 packages. Saved to " + ListFile());

    // A second scan of a folder with fewer packages takes rows away without a reset.
    std::filesystem::remove(folder_.File("alpha.tu"));
    std::filesystem::remove(folder_.File("gamma.tu"));
    ScanAndWait();
    ASSERT_EQ(View()->rowCount(), 1);
    EXPECT_EQ(Shown(0, 1), "beta.tu");
    EXPECT_EQ(resets, 0);
}

TEST_F(Form2Test, ThePatchNameIsShownFromTheWholeDisplayNameWhileTheListKeepsItsBytes) {
    tools::PackagePlan plan = Plan("", 0x4D53078A, {});
    plan.displayName = u"\u30C8\u30C3\u30D7 Update";
    Write("japanese.bin", plan);
    ScanAndWait();
    ASSERT_EQ(View()->rowCount(), 1);
    EXPECT_EQ(View()->index(0, 2).data().toString(), QString::fromUtf8("\u30C8\u30C3\u30D7 Update"));
    Press(form_->Button2);
    // The list keeps the low byte of each character, as before.
    EXPECT_EQ(testing::ReadFileText(ListFile()), "japanese.bin - \xC8\xC3\xD7 Update [4D53078A] [] - \r\n");
}

TEST_F(Form2Test, AListFileThatCannotBeCreatedShowsTheErrorBoxAndTheWindowGoesOn) {
    Write("alpha.tu", Plan("Alpha", 0x11223344, {}));
    ShowWithClientSize(881, 522);
    ScanAndWait();
    std::filesystem::create_directory(ListFile());  // a folder where the list file goes

    ErrorBoxWatcher::Seen seen;
    {
        ErrorBoxWatcher watcher;
        Press(form_->Button2);
        seen = watcher.seen();
    }
    EXPECT_EQ(seen.boxes, 1);
    EXPECT_EQ(seen.caption, "KRV04");
    EXPECT_EQ(seen.text, "Cannot create file \"" + ListFile() + "\". " + platform::SystemErrorText(EISDIR) + ".");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    EXPECT_EQ(StatusShown(), "Scanned " + folder_.Path() + " | 1 package");

    // "Scan" and "Save list" still work.
    std::filesystem::remove(ListFile());
    Write("beta.tu", Plan("Beta", 0x55667788, {}));
    ScanAndWait();
    EXPECT_EQ(View()->rowCount(), 2);
    Press(form_->Button2);
    EXPECT_EQ(testing::ReadFileText(ListFile()), CoreList());
}

// A pipe in the list file's place (with a reader, which would take a list written
// into it, or without, which would hold a writer up) is refused at once: the box
// tells so and the window goes on.
TEST_F(Form2Test, AListFileThatIsAPipeIsRefusedWithTheErrorBoxAndTheWindowGoesOn) {
    for (int i = 0; i < 600; ++i) {  // a list far beyond what a pipe holds
        Write("package_" + std::to_string(i) + ".tu", Plan("A long enough patch name", 0x11223344, {}));
    }
    ShowWithClientSize(881, 522);
    ScanAndWait();
    ASSERT_EQ(mkfifo(ListFile().c_str(), 0644), 0);
    for (const bool reader : {false, true}) {
        const int fd = reader ? open(ListFile().c_str(), O_RDONLY | O_NONBLOCK) : -1;
        ErrorBoxWatcher::Seen seen;
        {
            ErrorBoxWatcher watcher;
            Press(form_->Button2);
            seen = watcher.seen();
        }
        EXPECT_EQ(seen.boxes, 1);
        EXPECT_EQ(seen.text, "Cannot create file \"" + ListFile() + "\". Not a regular file.");
        if (fd >= 0) {
            char byte = 0;
            EXPECT_LE(read(fd, &byte, 1), 0) << "nothing reaches the pipe's reader";
            close(fd);
        }
    }
    EXPECT_EQ(StatusShown(), "Scanned " + folder_.Path() + " | 600 packages");

    std::filesystem::remove(ListFile());
    Press(form_->Button2);
    EXPECT_EQ(testing::ReadFileText(ListFile()), CoreList());
}

TEST(Form2ErrorBox, TheMessageIsPlainTextAndEveryErrorShowsOneBox) {
    const auto show = [](std::exception_ptr error) {
        ErrorBoxWatcher watcher;
        TForm2::ShowError(nullptr, error);
        return watcher.seen();
    };
    EXPECT_EQ(show(std::make_exception_ptr(Exception("<b>x</b> & y"))).text, "<b>x</b> & y.");
    EXPECT_EQ(show(std::make_exception_ptr(std::runtime_error("bad thing"))).text, "Unexpected error: bad thing.");
    EXPECT_EQ(show(std::make_exception_ptr(Exception("Caf\xE9"))).text, "Caf\u00E9.");  // bytes shown decoded
    EXPECT_EQ(show(std::make_exception_ptr(SaveError(SaveError::Step::Write, "Stream write error"))).boxes, 1);
}

TEST_F(Form2Test, TheNumberColumnGrowsToFitItsWidestNumber) {
    for (int i = 0; i < 9; ++i) {
        Write("p" + std::to_string(i), testing::SamplePackage(static_cast<std::uint32_t>(i), "P"));
    }
    ShowWithClientSize(881, 522);
    ScanAndWait();
    // One digit fits the designed width (or the room of the title row's sort arrow).
    EXPECT_EQ(form_->Grid->columnWidth(0), std::max(20, form_->MinimumColumnWidth(0)));

    for (int i = 9; i < 120; ++i) {
        Write("p" + std::to_string(i), testing::SamplePackage(static_cast<std::uint32_t>(i), "P"));
    }
    ScanAndWait();
    ASSERT_EQ(View()->rowCount(), 120);
    const QFontMetrics metrics(form_->Grid->font());
    EXPECT_GE(form_->Grid->columnWidth(0), metrics.horizontalAdvance("120") + 2 * form_->Grid->TextMargin());
    // No number is clipped.
    for (const int row : {99, 119}) {
        QStyleOptionViewItem option;
        option.initFrom(form_->Grid);
        option.rect = form_->Grid->visualRect(View()->index(row, 0));
        option.rect.setWidth(form_->Grid->columnWidth(0));
        EXPECT_FALSE(form_->Cells()->Clipped(option, View()->index(row, 0), form_->Grid)) << Shown(row, 0);
    }
}

TEST_F(Form2Test, ClickingAColumnTitleSortsTheViewButNotTheList) {
    // Twelve packages whose names sort against their media IDs.
    for (int i = 0; i < 12; ++i) {
        Write("tu_" + std::string(1, static_cast<char>('l' - i)) + ".bin",
              testing::SamplePackage(0x10000000u + static_cast<std::uint32_t>(i), "Update"));
    }
    ShowWithClientSize(881, 522);
    ScanAndWait();
    const std::string listed = CoreList();

    ClickTitle(1);  // Filename
    std::vector<std::string> names = ShownColumn(1);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    if (form_->Grid->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder) {
        std::reverse(sorted.begin(), sorted.end());
    }
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(form_->Grid->horizontalHeader()->sortIndicatorSection(), 1);

    // The number column sorts as numbers: 2 before 10.
    ClickTitle(0);
    std::vector<std::string> numbers = ShownColumn(0);
    std::vector<std::string> expected;
    for (int n = 1; n <= 12; ++n) {
        expected.push_back(std::to_string(n));
    }
    if (form_->Grid->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder) {
        std::reverse(expected.begin(), expected.end());
    }
    EXPECT_EQ(numbers, expected);
    ClickTitle(0);  // and the other way round
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(ShownColumn(0), expected);

    Press(form_->Button2);
    EXPECT_EQ(testing::ReadFileText(ListFile()), listed);
}

TEST_F(Form2Test, EveryColumnSortsBothWaysInTheSharedOrderAndMarksFollowTheirRows) {
    // Damaged and whole packages whose names, patch names and IDs sort differently, with
    // equal patch names and a name differing only in case.
    const struct {
        const char* file;
        const char* patch;
        std::uint32_t media;
        bool damaged;
    } packages[] = {{"b.bin", "Same", 0x30, true},   {"A.bin", "zulu", 0x10, false}, {"a.bin", "Same", 0x50, false},
                    {"c.bin", "alpha", 0x20, true},  {"_x.bin", "Same", 0x40, false}};
    for (const auto& p : packages) {
        tools::PackagePlan plan = testing::SamplePackage(p.media, p.patch);
        if (p.damaged) {
            plan.truncateAt = tools::DataOffset(1) + 2;
        }
        Write(p.file, plan);
    }
    ShowWithClientSize(881, 522);
    ScanAndWait();
    const gui::ScanController& rows = form_->Controller();
    ASSERT_EQ(View()->rowCount(), 5);
    for (int column = 0; column < kColumnCount; ++column) {
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            form_->Grid->sortByColumn(column, order);
            std::vector<int> expected = {0, 1, 2, 3, 4};
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                return gui::RowBefore(column, order == Qt::DescendingOrder,
                                      {a, rows.Row(a)[static_cast<std::size_t>(column)]},
                                      {b, rows.Row(b)[static_cast<std::size_t>(column)]});
            });
            for (int shown = 0; shown < 5; ++shown) {
                const QModelIndex first = View()->index(shown, 0);
                const int row = first.data(kSourceRowRole).toInt();
                EXPECT_EQ(row, expected[static_cast<std::size_t>(shown)]) << "column " << column << " order " << order;
                // Each shown row's mark belongs to the package whose texts it shows.
                const bool damaged = rows.PackageOf(row).Damaged();
                EXPECT_EQ(Shown(shown, 1), QString::fromStdU16String(rows.Row(row)[1]).toStdString());
                EXPECT_EQ(View()->index(shown, 3).data(Qt::BackgroundRole).isValid(), damaged) << Shown(shown, 1);
                EXPECT_EQ(first.data(Qt::DecorationRole).isValid(), damaged) << Shown(shown, 1);
            }
        }
    }
    // Numbers stand at the right edge of their column, texts at the left.
    EXPECT_EQ(View()->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(View()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
}

TEST_F(Form2Test, CtrlCCopiesWhatIsShownWithTheTitlesInTheOrderShownWithoutTrailingBlanks) {
    Write("b.tu", Plan("Bravo", 0x22222222,
                       {tools::PatchEntry(20, tools::IdFromValue(0x01020304), 0x00FF00FF),
                        tools::PatchEntry(40, tools::IdFromValue(0x05060708), 0xFFFFFFFF)}));
    Write("a.tu", Plan("Alpha", 0x11111111, {}));
    Write("c.tu", Plan("Charlie", 0x33333333, {}));
    ShowWithClientSize(881, 522);
    ScanAndWait();
    form_->Grid->sortByColumn(1, Qt::DescendingOrder);
    // The Version column dragged to the second place.
    QHeaderView* titles = form_->Grid->horizontalHeader();
    titles->moveSection(titles->visualIndex(gui::kColVersion), 1);
    // c.tu and b.tu, as shown.
    form_->Grid->selectionModel()->select(View()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    form_->Grid->selectionModel()->select(View()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(form_->Grid, Qt::Key_C, Qt::ControlModifier);

    // The Fits column is hidden (no game): not copied.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "#\tVersion\tFilename\tPatch Name\tMediaID\tMediaID (XEXs)\tRegion (XEXs)\tGame\n"
              "3\t0.0.0.0\tc.tu\tCharlie\t33333333\t\t\t\n"
              "2\t0.0.0.0\tb.tu\tBravo\t22222222\t01020304 05060708\tFFFFFFFF - Region Free\t\n");
}

TEST_F(Form2Test, ClippedCellsAndDamagedPackagesHaveTooltips) {
    const std::string longName(120, 'W');
    Write("long.bin", Plan(longName, 0x11111111, {}));
    tools::PackagePlan damaged = testing::SamplePackage(0x0BADCAFE, "Cut");
    damaged.truncateAt = tools::DataOffset(1) + 2;  // the patch executable is cut short
    Write("damaged.bin", damaged);
    ShowWithClientSize(881, 522);
    ScanAndWait();
    form_->Grid->sortByColumn(1, Qt::AscendingOrder);  // damaged.bin, long.bin
    ASSERT_EQ(Shown(0, 1), "damaged.bin");

    // Through the tooltip event, as the mouse resting on a cell sends it. (A tip fades
    // out for a while after it is hidden, so the cell without one comes first.)
    const auto tipAt = [this](int row, int column) {
        const QRect cell = form_->Grid->visualRect(View()->index(row, column));
        QWidget* viewport = form_->Grid->viewport();
        QHelpEvent event(QEvent::ToolTip, cell.center(), viewport->mapToGlobal(cell.center()));
        QApplication::sendEvent(viewport, &event);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    EXPECT_EQ(tipAt(1, 1), "");        // whole
    EXPECT_EQ(tipAt(1, 2), longName);  // clipped
    const std::string note = "Damaged package: " + form_->Controller().PackageOf(
        View()->index(0, 0).data(kSourceRowRole).toInt()).Problem;
    EXPECT_EQ(note.rfind("Damaged package: a patch executable", 0), 0u) << note;
    EXPECT_EQ(tipAt(0, 2), note);
    EXPECT_EQ(tipAt(0, 1), note);

    // The damaged package's row is marked; the whole one is not.
    EXPECT_TRUE(View()->index(0, 3).data(Qt::BackgroundRole).isValid());
    // The sign stands before the number; the text keeps its colour.
    EXPECT_FALSE(View()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(View()->index(0, 1).data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(View()->index(0, 1).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(View()->index(0, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xE4, 0xC4));
    EXPECT_FALSE(View()->index(1, 3).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(View()->index(1, 0).data(Qt::DecorationRole).isValid());
    // The number column has room for the sign and the number side by side.
    const int icon = form_->Grid->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, form_->Grid);
    EXPECT_GE(form_->Grid->columnWidth(0),
              icon + QFontMetrics(form_->Grid->font()).horizontalAdvance("2") + 2 * form_->Grid->TextMargin());
    QToolTip::hideText();
}

TEST_F(Form2Test, DroppingAFolderScansItAndSaveListWritesThere) {
    TempFolder other;
    ASSERT_TRUE(tools::WritePackage(other.File("dropped.bin"), testing::SamplePackage(0xD, "Dropped")));
    testing::WriteFileText(other.File("plain.txt"), "a file");
    ShowWithClientSize(881, 522);

    const auto drag = [this](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form_.get(), &enter);
        return enter.isAccepted();
    };
    const QUrl folderUrl = QUrl::fromLocalFile(QString::fromStdString(other.Path()));
    const QUrl fileUrl = QUrl::fromLocalFile(QString::fromStdString(other.File("plain.txt")));
    EXPECT_FALSE(drag({folderUrl, folderUrl}));
    EXPECT_FALSE(drag({QUrl("https://example.invalid/folder/")}));
    EXPECT_FALSE(drag({QUrl::fromLocalFile(QString::fromStdString(other.File("gone")))}));

    // A dropped file that is no game: the status names it and nothing is scanned.
    EXPECT_TRUE(drag({fileUrl}));
    {
        QMimeData file;
        file.setUrls({fileUrl});
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form_.get(), &drop);
    }
    EXPECT_FALSE(form_->Controller().Running());
    EXPECT_NE(form_->Status->toolTip().toStdString().find("\"" + other.File("plain.txt") + "\" is not a game: "),
              std::string::npos)
        << form_->Status->toolTip().toStdString();

    EXPECT_TRUE(drag({folderUrl}));
    QMimeData data;
    data.setUrls({folderUrl});
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &drop);
    EXPECT_TRUE(form_->Controller().Running());
    EXPECT_FALSE(drag({folderUrl}));  // no second scan while one runs
    WaitForScan();
    ASSERT_EQ(View()->rowCount(), 1);
    EXPECT_EQ(Shown(0, 1), "dropped.bin");
    // The file that was no game stays listed under "Games...".
    EXPECT_EQ(form_->Status->toolTip().toStdString(),
              "Scanned " + other.Path() + ": 1 package. 0 games, 1 path not a game (see Games...)");
    EXPECT_NE(form_->GamesButton->toolTip().toStdString().find("\"" + other.File("plain.txt") + "\" is not a game: "),
              std::string::npos);
    Press(form_->Button2);
    EXPECT_TRUE(std::filesystem::exists(other.File(kListFileName)));
    EXPECT_FALSE(std::filesystem::exists(ListFile()));
}

// The game columns: the title name with the game's icon (else the package's), the
// version with the base version in its tooltip, and the fits once a game is dropped.
TEST_F(Form2Test, TheGameColumnsShowIconsVersionsAndTheFitsOfADroppedGame) {
    const auto plan = [](const char* patch, std::uint32_t media, std::uint32_t xexMedia) {
        tools::PackagePlan p = Plan(patch, media, {tools::PatchEntry(20, tools::IdFromValue(xexMedia), 0xFF)});
        p.titleId = tools::IdFromValue(0x4D5307E6);
        p.titleName = u"Lantern Run";
        p.version = 0x00000300;
        p.baseVersion = 0x00000100;
        return p;
    };
    tools::PackagePlan gameIcon = plan("A", 0xDDDDDDDD, 0x22222222);
    gameIcon.gameIcon = tools::MakePng(64, 64, 0xFF0000);
    gameIcon.packageIcon = tools::MakePng(64, 64, 0x0000FF);
    Write("a.tu", gameIcon);
    tools::PackagePlan packageIcon = plan("B", 0x33333333, 0x44444444);
    packageIcon.packageIcon = tools::MakePng(64, 64, 0x0000FF);
    Write("b.tu", packageIcon);
    tools::PackagePlan broken = plan("C", 0x55555555, 0x66666666);
    broken.gameIcon = tools::MakePng(64, 64, 0xFF0000);
    broken.gameIcon.resize(40);  // the signature and a header cut short
    Write("c.tu", broken);
    tools::PackagePlan huge = plan("D", 0x77777777, 0x88888888);
    huge.gameIcon = tools::MakePng(1, 1, 0xFF0000);
    huge.gameIcon[19] = 0x7F;  // claims 32,513 pixels wide (its checksum no longer fits)
    huge.titleName = u"";
    Write("d.tu", huge);
    ShowWithClientSize(881, 522);
    ScanAndWait();
    ASSERT_EQ(ShownColumn(1), (std::vector<std::string>{"a.tu", "b.tu", "c.tu", "d.tu"}));
    EXPECT_EQ(ShownColumn(gui::kColGame), (std::vector<std::string>{"Lantern Run", "Lantern Run", "Lantern Run", ""}));
    EXPECT_EQ(ShownColumn(gui::kColVersion), (std::vector<std::string>{"0.0.3.0", "0.0.3.0", "0.0.3.0", "0.0.3.0"}));

    // The icon's colour at its middle: red for the game's icon, blue for the package's.
    const auto iconColour = [this](int row) {
        const QVariant decoration = View()->index(row, gui::kColGame).data(Qt::DecorationRole);
        if (!decoration.isValid()) {
            return QColor();
        }
        const QImage image = decoration.value<QPixmap>().toImage();
        EXPECT_LE(image.width(), form_->Grid->iconSize().width() * image.devicePixelRatio());
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    EXPECT_EQ(iconColour(0), QColor(0xFF, 0, 0));
    EXPECT_EQ(iconColour(1), QColor(0, 0, 0xFF));
    EXPECT_FALSE(iconColour(2).isValid());  // not an image Qt reads: no icon, no error
    EXPECT_FALSE(iconColour(3).isValid());

    const auto tipAt = [this](int row, int column) {
        const QRect cell = form_->Grid->visualRect(View()->index(row, column));
        QHelpEvent help(QEvent::ToolTip, cell.center(), form_->Grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(form_->Grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    // The widest media ID is not clipped (no tooltip to show it whole).
    EXPECT_EQ(Shown(0, kColMediaId), "DDDDDDDD");
    EXPECT_EQ(tipAt(0, kColMediaId), "");
    // The version's tooltip tells the version it applies to.
    EXPECT_EQ(tipAt(0, gui::kColVersion), "Base version: 0.0.1.0");
    QToolTip::hideText();

    // A disc for a's patch executable: a fits, the others are for another disc.
    TempFolder games;
    tools::XexPlan xex;
    xex.titleId = tools::IdFromValue(0x4D5307E6);
    xex.mediaId = tools::IdFromValue(0x22222222);
    xex.discNumber = 1;
    xex.discCount = 2;
    ASSERT_TRUE(tools::WriteBytes(games.File("default.xex"), tools::BuildXex(xex)));
    testing::WriteFileText(games.File("notes.txt"), "no game");
    EXPECT_TRUE(DragAndDrop(games.Path()));  // an extracted disc: chosen, not scanned
    EXPECT_FALSE(form_->Controller().Running());
    EXPECT_FALSE(form_->Grid->isColumnHidden(gui::kColFits));
    EXPECT_EQ(form_->Settings().ColumnWidths[gui::kColFits], 150);  // as wanted; shown narrower to fit
    EXPECT_EQ(ShownColumn(gui::kColFits),
              (std::vector<std::string>{"fits Lantern Run, disc 1 (newest)", "other disc or edition",
                                        "other disc or edition", "other disc or edition"}));
    const std::string game = "Game: Lantern Run, title ID 4D5307E6, media ID 22222222, disc 1 of 2; 1 package fits";
    EXPECT_NE(form_->Status->toolTip().toStdString().find(game), std::string::npos)
        << form_->Status->toolTip().toStdString();

    // Sorted by it, the fits come first; another game joins the first. d.tu names no
    // title: the game is named by its file.
    form_->Grid->sortByColumn(gui::kColFits, Qt::AscendingOrder);
    EXPECT_EQ(Shown(0, 1), "a.tu");
    xex.mediaId = tools::IdFromValue(0x88888888);
    ASSERT_TRUE(tools::WriteBytes(games.File("disc2.xex"), tools::BuildXex(xex)));
    EXPECT_TRUE(DragAndDrop(games.File("disc2.xex")));
    EXPECT_EQ(ShownColumn(1), (std::vector<std::string>{"d.tu", "a.tu", "b.tu", "c.tu"}));  // by the games' names
    EXPECT_EQ(Shown(0, gui::kColFits), "fits disc2.xex, disc 1 (newest)");

    // A file that is no game is told in the status and listed under "Games..."; the
    // games stay. Clearing them hides the column.
    EXPECT_TRUE(DragAndDrop(games.File("notes.txt")));
    const std::string status = form_->Status->toolTip().toStdString();
    EXPECT_NE(status.find("2 games; 2 packages fit, 1 path not a game"), std::string::npos) << status;
    EXPECT_NE(status.find("\"" + games.File("notes.txt") + "\" is not a game: "), std::string::npos) << status;
    form_->ClearGames();
    EXPECT_TRUE(form_->Grid->isColumnHidden(gui::kColFits));
    EXPECT_EQ(form_->GamesButton->toolTip().toStdString(), "");
}

TEST_F(Form2Test, AGameIsTakenWhileAScanRunsAndAFolderIsNot) {
    for (int i = 0; i < 300; ++i) {
        Write("p" + std::to_string(i), testing::SamplePackage(static_cast<std::uint32_t>(i), "P"));
    }
    TempFolder other;
    tools::XexPlan xex;
    xex.titleId = tools::IdFromValue(0x4D5307E6);  // none of the packages'
    xex.mediaId = tools::IdFromValue(5);
    ASSERT_TRUE(tools::WriteBytes(other.File("game.xex"), tools::BuildXex(xex)));
    ASSERT_TRUE(tools::WritePackage(other.File("update.tu"), testing::SamplePackage(1, "U")));  // a folder of updates
    ShowWithClientSize(881, 522);
    Press(form_->Button1);
    ASSERT_TRUE(form_->Controller().Running());
    EXPECT_FALSE(DragAndDrop(other.Path()));
    EXPECT_TRUE(DragAndDrop(other.File("game.xex")));
    WaitForScan();
    // Rows finished after the game was chosen are matched too.
    EXPECT_EQ(form_->Controller().Status().Game->Fitting, 0u);
    EXPECT_EQ(ShownColumn(gui::kColFits), std::vector<std::string>(300, ""));
    EXPECT_EQ(form_->Controller().Games().Games().at(0).Name, other.File("game.xex"));
}

TEST_F(Form2Test, WhileAScanRunsTheStatusCountsTheRowsShownAndACancelShowsEveryFinishedRow) {
    for (int i = 0; i < 400; ++i) {
        Write("p" + std::to_string(i), testing::SamplePackage(static_cast<std::uint32_t>(i), "P"));
    }
    ShowWithClientSize(881, 522);
    ScanAndWait();
    ASSERT_EQ(View()->rowCount(), 400);

    // The second scan takes the first one's rows away, and until its first rows are
    // finished the count shown is that of the rows shown.
    const std::string scanning = "Scanning " + folder_.Path() + " | ";
    Press(form_->Button1);
    while (form_->Controller().Running() && form_->Controller().RowCount() == 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const std::string status = StatusShown();
        if (form_->Controller().Running()) {
            ASSERT_EQ(status.rfind(scanning, 0), 0U) << status;
            EXPECT_EQ(std::stoi(form_->StatusCounts->text().toStdString()), View()->rowCount()) << status;
        }
    }
    // Rows finished but not yet shown when the scan is cancelled are shown then, and
    // the grid paints again.
    form_->close();
    EXPECT_FALSE(form_->Controller().Running());
    EXPECT_EQ(View()->rowCount(), form_->Controller().RowCount());
    for (int row = 0; row < View()->rowCount(); ++row) {
        ASSERT_EQ(Shown(row, 0), std::to_string(row + 1));
    }
    EXPECT_TRUE(form_->Grid->updatesEnabled());
}

TEST_F(Form2Test, AScanThatFindsNothingAfterOneThatFoundRowsLeavesTheGridEmptyAndPainting) {
    Write("only.tu", testing::SamplePackage(1, "Only"));
    ShowWithClientSize(881, 522);
    ScanAndWait();
    ASSERT_EQ(View()->rowCount(), 1);

    std::filesystem::remove(folder_.File("only.tu"));
    ScanAndWait();
    EXPECT_EQ(View()->rowCount(), 0);
    EXPECT_TRUE(form_->Grid->updatesEnabled());
    EXPECT_EQ(StatusShown(), "Scanned " + folder_.Path() + " | 0 packages");
}

TEST_F(Form2Test, ClosingTheWindowDuringAScanCancelsIt) {
    for (int i = 0; i < 50; ++i) {
        Write("p" + std::to_string(i), testing::SamplePackage(static_cast<std::uint32_t>(i), "P"));
    }
    ShowWithClientSize(881, 522);
    Press(form_->Button1);
    ASSERT_TRUE(form_->Controller().Running());
    EXPECT_TRUE(form_->close());
    EXPECT_FALSE(form_->Controller().Running());
    EXPECT_FALSE(form_->Controller().Scanned());
    QCoreApplication::processEvents();  // a wake-up still on its way finds nothing to do
    EXPECT_FALSE(form_->Button2->isEnabled());
}

TEST_F(Form2Test, TheKeyboardStartsOnScanAndEscapeCancelsARunningScanKeepingItsRows) {
    for (int i = 0; i < 400; ++i) {
        Write("p" + std::to_string(i), testing::SamplePackage(static_cast<std::uint32_t>(i), "P"));
    }
    ShowWithClientSize(881, 522);
    EXPECT_EQ(form_->focusWidget(), form_->Button1);

    // While the scan runs its progress stands where the status was.
    Press(form_->Button1);
    ASSERT_TRUE(form_->Controller().Running());
    EXPECT_FALSE(form_->Progress->isHidden());
    EXPECT_TRUE(form_->Status->isHidden());
    EXPECT_EQ(form_->Progress->geometry(), form_->Status->geometry());
    // No busy indicator, even before the listing has told its size: its animation
    // would repaint the bar all through the scan.
    EXPECT_GT(form_->Progress->maximum(), form_->Progress->minimum());
    // Escape at once, while the scan still counts as running: its thread may have read
    // every file already (400 files take a few milliseconds), but until the window has
    // taken its end the scan is cancelled, whatever rows it had shown staying.
    QTest::keyClick(form_->Grid, Qt::Key_Escape);
    EXPECT_FALSE(form_->Controller().Running());
    EXPECT_TRUE(form_->Progress->isHidden());
    EXPECT_FALSE(form_->Status->isHidden());
    EXPECT_FALSE(form_->Button2->isEnabled()) << "a cancelled scan is no list to save";
    EXPECT_EQ(View()->rowCount(), form_->Controller().RowCount());
    const std::string status = form_->Status->toolTip().toStdString();
    EXPECT_EQ(status.rfind("Scan of " + folder_.Path() + " cancelled: ", 0), 0u) << status;
    QTest::keyClick(form_->Grid, Qt::Key_Escape);  // nothing runs: nothing happens

    // Ctrl+A selects every row.
    ScanAndWait();
    form_->Grid->setFocus();
    QTest::keyClick(form_->Grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form_->Grid->selectionModel()->selectedRows().size(), 400);
    EXPECT_TRUE(form_->Button2->isEnabled());
}

// A running scan's rows are finished when the grid is due to show them, not as they
// come: Escape while found rows still wait in the scan's queue shows them all the same,
// in listing order, and the scan counts as cancelled.
TEST_F(Form2Test, EscapeShowsTheRowsThatWaitedToBeShown) {
    for (int i = 0; i < 400; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%03d", i);
        Write(name, testing::SamplePackage(static_cast<std::uint32_t>(i), "P"));
    }
    ShowWithClientSize(881, 522);
    Press(form_->Button1);
    // No event is handled meanwhile: what the scan finds waits in its queue.
    while (form_->Controller().ProgressDone() < 100) {
        std::this_thread::yield();
    }
    QTest::keyClick(form_->Grid, Qt::Key_Escape);
    EXPECT_FALSE(form_->Controller().Running());
    EXPECT_TRUE(form_->Controller().Cancelled());
    ASSERT_GE(View()->rowCount(), 100);
    EXPECT_EQ(View()->rowCount(), form_->Controller().RowCount());
    for (int row = 0; row < View()->rowCount(); ++row) {
        char name[16];
        std::snprintf(name, sizeof name, "p%03d", row);
        ASSERT_EQ(Shown(row, 0), std::to_string(row + 1));
        ASSERT_EQ(Shown(row, 1), name);
    }
    EXPECT_TRUE(form_->Grid->updatesEnabled());
}

TEST_F(Form2Test, ALongFolderIsShortenedInTheMiddleSoTheCountsStayAndTheTooltipHasItAll) {
    TempFolder deep;
    std::string path = deep.Path();
    for (const char* part : {"/Europe PAL region packages", "/second copy of the share", "/packages"}) {
        path += part;
    }
    std::filesystem::create_directories(path);
    ASSERT_TRUE(tools::WritePackage(path + "/one.bin", testing::SamplePackage(1, "One")));
    form_ = std::make_unique<TForm2>(path + "/");
    ShowWithClientSize(760, 522);
    ScanAndWait();
    Press(form_->Button2);
    const std::string whole = "Scanned " + path + ": 1 package. Saved to " + path + "/" + kListFileName;
    EXPECT_EQ(form_->Status->toolTip().toStdString(), whole);
    const std::string shown = StatusShown();
    EXPECT_NE(shown.find("/.../packages | Saved to "), std::string::npos) << shown;
    EXPECT_EQ(form_->StatusCounts->text().toStdString(), "1 package");  // never cut
    for (const QLabel* part :
         std::initializer_list<const QLabel*>{form_->StatusFolder, form_->StatusMessage, form_->StatusCounts}) {
        EXPECT_LE(part->fontMetrics().horizontalAdvance(part->text()), part->contentsRect().width()) << shown;
        EXPECT_TRUE(form_->Status->rect().contains(part->geometry())) << shown;
    }

    // Wide enough again, the folder is whole.
    ShowWithClientSize(2400, 522);
    EXPECT_EQ(StatusShown(), "Scanned " + path + " | Saved to " + path + "/" + kListFileName + " | 1 package");
}

TEST_F(Form2Test, AFolderThatCannotBeListedIsToldAtStartUp) {
    form_ = std::make_unique<TForm2>(folder_.File("nope") + "/");
    ShowWithClientSize(2400, 522);  // wide enough for the whole folder, whatever the font
    const std::string status = StatusShown();
    EXPECT_EQ(status.rfind(folder_.File("nope") + " | ", 0), 0u) << status;
    // The message stays whole in its tooltip, however narrow its part.
    EXPECT_EQ(form_->StatusMessage->toolTip().toStdString(), "Cannot list the folder: " + platform::SystemErrorText(ENOENT));
    EXPECT_FALSE(form_->Button2->isEnabled());
}

TEST_F(Form2Test, TheContextMenuCopiesAndExportsTheRowsAsCsvOrJsonLines) {
    Write("b.tu", Plan("Racer, \"GOTY\"", 0x22222222, {}));
    Write("a.tu", Plan("Alpha", 0x11111111, {}));
    ShowWithClientSize(881, 522);
    ScanAndWait();

    std::unique_ptr<QMenu> menu(form_->Grid->MakeContextMenu(form_.get()));
    std::vector<std::string> actions;
    for (const QAction* action : menu->actions()) {
        actions.push_back(action->text().toStdString());
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"Copy", "Export..."}));

    // The export holds what is shown: the rows in the order shown, the columns shown
    // with their titles.
    form_->Grid->sortByColumn(2, Qt::DescendingOrder);
    form_->Grid->setColumnHidden(gui::kColGame, true);
    const std::string csv = folder_.File("rows.csv");
    form_->ExportTo(QString::fromStdString(csv), gui::ExportFormat::Csv);
    EXPECT_EQ(testing::ReadFileText(csv),
              "\xEF\xBB\xBF#,Filename,Patch Name,MediaID,MediaID (XEXs),Region (XEXs),Version\r\n"
              "2,b.tu,\"Racer, \"\"GOTY\"\"\",22222222,,,0.0.0.0\r\n"
              "1,a.tu,Alpha,11111111,,,0.0.0.0\r\n");
    EXPECT_EQ(form_->Status->toolTip().toStdString(),
              "Scanned " + folder_.Path() + ": 2 packages. Exported 2 rows to " + csv);
    const std::string json = folder_.File("rows.jsonl");
    form_->ExportTo(QString::fromStdString(json), gui::ExportFormat::JsonLines);
    EXPECT_EQ(testing::ReadFileText(json), form_->Controller().ExportText(gui::ExportFormat::JsonLines, {1, 0}, {}));

    // A name typed without its suffix gets it; a file of that name is replaced only when
    // the user says so.
    testing::WriteFileText(folder_.File("kept.csv"), "kept");
    {
        ErrorBoxWatcher no(QMessageBox::No);
        form_->ExportChosen(QString::fromStdString(folder_.File("kept")), gui::ExportFormat::Csv);
        EXPECT_EQ(no.seen().boxes, 1);
        EXPECT_EQ(no.seen().caption, "Korvane");
        EXPECT_EQ(no.seen().text, "kept.csv already exists. Do you want to replace it?");
        EXPECT_EQ(testing::ReadFileText(folder_.File("kept.csv")), "kept");
    }
    {
        ErrorBoxWatcher yes(QMessageBox::Yes);
        form_->ExportChosen(QString::fromStdString(folder_.File("kept")), gui::ExportFormat::Csv);
        EXPECT_EQ(yes.seen().boxes, 1);
        EXPECT_EQ(testing::ReadFileText(folder_.File("kept.csv")), testing::ReadFileText(csv));
    }
    form_->ExportChosen(QString::fromStdString(folder_.File("new")), gui::ExportFormat::JsonLines);  // nothing to ask
    EXPECT_EQ(testing::ReadFileText(folder_.File("new.jsonl")), testing::ReadFileText(json));

    // A file that cannot be written shows the error box, as "Save list" does, but
    // captioned "Korvane".
    ErrorBoxWatcher watcher;
    form_->ExportTo(QString::fromStdString(folder_.File("missing/rows.csv")), gui::ExportFormat::Csv);
    EXPECT_EQ(watcher.seen().boxes, 1);
    EXPECT_EQ(watcher.seen().caption, "Korvane");
    EXPECT_EQ(watcher.seen().text.rfind("Cannot create file \"" + folder_.File("missing/rows.csv") + "\". ", 0), 0u)
        << watcher.seen().text;
}

}  // namespace
}  // namespace korvane::qt

namespace {

// One QApplication for every test, made only when tests run (listing them needs no
// window system).
class WindowSystem : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "korvane_form2_tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QApplication> application_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new WindowSystem);
    return RUN_ALL_TESTS();
}

namespace korvane::qt {
namespace {

TEST_F(Form2Test, StopEndsARunningScanLikeEscapeAndKeepsTheKeyboard) {
    for (int i = 0; i < 400; ++i) {
        Write("p" + std::to_string(i), testing::SamplePackage(static_cast<std::uint32_t>(i), "P"));
    }
    ShowWithClientSize(881, 522);
    QTest::keyClick(form_->Button1, Qt::Key_Return);  // started from the keyboard
    ASSERT_TRUE(form_->Controller().Running());
    EXPECT_EQ(form_->Button1->text().toStdString(), "S&top");
    EXPECT_EQ(form_->focusWidget(), form_->Button1) << "the control pressed keeps the keyboard";
    Press(form_->Button1);
    EXPECT_FALSE(form_->Controller().Running());
    EXPECT_TRUE(form_->Controller().Cancelled());
    EXPECT_EQ(form_->Button1->text().toStdString(), "&Scan");
    EXPECT_FALSE(form_->Button2->isEnabled());
    EXPECT_EQ(form_->focusWidget(), form_->Button1);
}

// Started with no folder (an installed copy with nothing remembered): the hint, nothing
// to scan or save, until a folder is opened.
TEST(Form2Start, WithoutAFolderTheHintShowsUntilOneIsOpened) {
    TempFolder folder;
    ASSERT_TRUE(tools::WritePackage(folder.File("a.tu"), testing::SamplePackage(1, "A")));
    TForm2 form("");
    form.show();
    EXPECT_EQ(form.Status->toolTip().toStdString(), "Open a folder of title updates, or drop one here");
    EXPECT_FALSE(form.Button1->isEnabled());
    EXPECT_FALSE(form.Button2->isEnabled());
    form.OpenFolderAt(folder.Path());
    while (form.Controller().Running()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_EQ(form.Controller().Folder(), folder.Folder());
    EXPECT_EQ(form.Grid->model()->rowCount(), 1);
    EXPECT_TRUE(form.Button1->isEnabled());
    EXPECT_TRUE(form.Button2->isEnabled());
}

// What the window remembers goes through a QSettings store (a file of the test's own)
// and comes back: the folder, the games and the widths the user dragged.
TEST_F(Form2Test, TheFolderGamesAndColumnWidthsAreRememberedWhenTheWindowCloses) {
    TempFolder store;
    TempFolder games;
    tools::XexPlan xex;
    ASSERT_TRUE(tools::WriteBytes(games.File("game.xex"), tools::BuildXex(xex)));
    const QString file = QString::fromStdString(store.File("korvane.conf"));
    {
        QSettings settings(file, QSettings::IniFormat);
        form_->RememberIn(&settings);
        form_->AddGames(games.File("game.xex"));
        form_->AddGames(games.File("missing.iso"));  // remembered too: it may be back next time
        form_->Grid->setColumnWidth(kColFileName, 321);
        ShowWithClientSize(881, 522);
        EXPECT_TRUE(form_->close());
    }
    QSettings settings(file, QSettings::IniFormat);
    const gui::WindowSettings read = ReadSettings(settings);
    EXPECT_EQ(read.UpdatesFolder, folder_.Folder());
    EXPECT_EQ(read.GamePaths, (std::vector<std::string>{games.File("game.xex"), games.File("missing.iso")}));
    ASSERT_EQ(read.ColumnWidths.size(), static_cast<std::size_t>(gui::kWindowColumnCount));
    EXPECT_EQ(read.ColumnWidths[kColFileName], 321);

    // A new window takes the widths back, never below a column's least.
    TForm2 next(folder_.Folder());
    std::vector<int> widths = read.ColumnWidths;
    widths[kColPatchName] = 1;
    next.SetColumnWidths(widths);
    EXPECT_EQ(next.Settings().ColumnWidths[kColFileName], 321);
    EXPECT_EQ(next.Settings().ColumnWidths[kColPatchName], next.MinimumColumnWidth(kColPatchName));
    // What the store held before is replaced whole: no game of an older library stays.
    WriteSettings(settings, gui::WindowSettings{"/tu/", {"/g"}, {}});
    EXPECT_EQ(ReadSettings(settings), (gui::WindowSettings{"/tu/", {"/g"}, {}}));
}

}  // namespace
}  // namespace korvane::qt
