// The main window on Qt's offscreen platform: the form's description, the layout
// rule, the grid before and after a scan, "Scan" and "Save list" pressed with the
// mouse, and the error box of a list file that cannot be created.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/unit2.h"
#include "platform/platform.h"
#include "tests/test_support.h"
#include "tests/window_test_support.h"
#include "tools/package_writer.h"
#include "vcl/qt/qt_native.h"

namespace korvane {
namespace {

using vcl::Application;
using vcl::qt::NativeWidget;
using vcl::qt::NativeWindow;

// What ProgramFolder was before any test changed it.
const std::string& StartupProgramFolder() {
    static const std::string folder = ProgramFolder;
    return folder;
}

TEST(ProgramFolder, IsTheExecutablesFolderWithItsFinalSeparator) {
    const std::string expected = std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(StartupProgramFolder(), expected);
}

// Creates Form2 as the entry point does and points ProgramFolder at a temporary folder.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartupProgramFolder();
        ProgramFolder = folder_.Folder();
        Application.CreateForm(Form2);
    }
    void TearDown() override {
        delete Form2;
        Form2 = nullptr;
        ProgramFolder = StartupProgramFolder();
    }

    QWidget* Window() const { return NativeWindow(*Form2); }
    QTableView* GridView() const { return qobject_cast<QTableView*>(NativeWidget(*Form2->StringGrid1)); }
    QAbstractItemModel* Model() const { return GridView()->model(); }
    QPushButton* Button(vcl::TButton* button) const { return qobject_cast<QPushButton*>(NativeWidget(*button)); }

    // Shows the window restored (not maximised) at a client size and lets it settle.
    void ShowWithClientSize(int width, int height) {
        Form2->SetWindowState(vcl::TWindowState::wsNormal);
        Form2->Show();
        Window()->resize(width, height);
        QCoreApplication::processEvents();
    }

    void Press(vcl::TButton* button) { QTest::mouseClick(Button(button), Qt::LeftButton); }

    std::string CellShown(int column, int row) const {
        if (row == 0) {
            return Model()->headerData(column - 1, Qt::Horizontal).toString().toStdString();
        }
        if (column == 0) {
            return Model()->headerData(row - 1, Qt::Vertical).toString().toStdString();
        }
        return Model()->index(row - 1, column - 1).data().toString().toStdString();
    }

    void WritePackage(const std::string& name, const std::string& patchName, std::uint32_t mediaId,
                      std::vector<tools::TableEntry> entries) {
        tools::PackagePlan plan;
        plan.mediaId = tools::IdFromValue(mediaId);
        plan.patchName = patchName;
        plan.entries = std::move(entries);
        std::string error;
        ASSERT_TRUE(tools::WritePackage(folder_.File(name), plan, &error)) << error;
    }

    std::string ListFile() const { return folder_.File("Title_Update_List.txt"); }

    testing::TempFolder folder_;
};

TEST_F(MainWindowTest, TheDescriptionIsAppliedWhenTheWindowIsCreated) {
    EXPECT_EQ(Form2->Caption(), "Korvane 0.4 Test");
    EXPECT_EQ(Window()->windowTitle().toStdString(), "Korvane 0.4 Test");
    EXPECT_EQ(Form2->ClientWidth(), 881);
    EXPECT_EQ(Form2->ClientHeight(), 522);
    EXPECT_EQ(Form2->Position(), vcl::TPosition::poDesktopCenter);
    EXPECT_EQ(Form2->WindowState(), vcl::TWindowState::wsMaximized);
    EXPECT_EQ(Window()->font().pixelSize(), 11);
    EXPECT_EQ(Window()->font().family().toStdString(), "Tahoma");  // as asked; fontconfig substitutes

    struct Expected {
        vcl::TControl* control;
        int left, top, width, height, tabOrder;
    };
    const Expected controls[] = {
        {Form2->Button1, 33, 472, 75, 25, 0},
        {Form2->StringGrid1, 5, 8, 870, 445, 1},
        {Form2->Memo1, 489, 408, 185, 89, 2},
        {Form2->Button2, 761, 472, 75, 25, 3},
    };
    for (const Expected& e : controls) {
        EXPECT_EQ(e.control->Left(), e.left);
        EXPECT_EQ(e.control->Top(), e.top);
        EXPECT_EQ(e.control->Width(), e.width);
        EXPECT_EQ(e.control->Height(), e.height);
        EXPECT_EQ(e.control->TabOrder(), e.tabOrder);
        EXPECT_EQ(NativeWidget(*e.control)->geometry(), QRect(e.left, e.top, e.width, e.height));
        EXPECT_EQ(NativeWidget(*e.control)->font().pixelSize(), 11);
    }
    EXPECT_EQ(Form2->Button1->Caption(), "Scan");
    EXPECT_EQ(Button(Form2->Button1)->text().toStdString(), "Scan");
    EXPECT_EQ(Form2->Button2->Caption(), "Save list");
    EXPECT_EQ(Button(Form2->Button2)->text().toStdString(), "Save list");
    EXPECT_FALSE(Form2->Memo1->Visible());

    // The focus chain follows the tab order (Tab passes over the hidden memo).
    const std::vector<QWidget*> ours = {Button(Form2->Button1), GridView(), NativeWidget(*Form2->Memo1),
                                        Button(Form2->Button2)};
    std::vector<QWidget*> chain;
    QWidget* widget = ours[0];
    do {
        if (std::find(ours.begin(), ours.end(), widget) != ours.end()) {
            chain.push_back(widget);
        }
        widget = widget->nextInFocusChain();
    } while (widget != ours[0] && chain.size() < 10);
    EXPECT_EQ(chain, ours);
}

TEST_F(MainWindowTest, TheGridHasItsColumnWidthsRowHeightAndOptions) {
    vcl::TStringGrid& grid = *Form2->StringGrid1;
    EXPECT_EQ(grid.ColCount(), 6);
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.FixedRows(), 1);
    const int widths[] = {20, 243, 344, 64, 174, 512};
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(grid.ColWidths(column), widths[column]) << "column " << column;
    }
    QTableView* view = GridView();
    EXPECT_EQ(view->verticalHeader()->width(), 20);  // column 0, the row numbers
    for (int column = 1; column < 6; ++column) {
        EXPECT_EQ(view->horizontalHeader()->sectionSize(column - 1), widths[column]);
    }
    EXPECT_EQ(view->horizontalHeader()->height(), 20);  // row 0, the titles
    EXPECT_EQ(view->verticalHeader()->sectionSize(0), 20);

    // Column borders can be dragged; rows cannot be resized; cells cannot be edited.
    EXPECT_EQ(view->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_EQ(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(Model()->flags(Model()->index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ContiguousSelection);
    EXPECT_TRUE(view->showGrid());
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    // The columns are wider than the grid, so it scrolls sideways.
    ShowWithClientSize(881, 522);
    EXPECT_TRUE(view->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(Form2->Memo1->Visible());
    EXPECT_FALSE(NativeWidget(*Form2->Memo1)->isVisible());
}

TEST_F(MainWindowTest, ResizingFollowsTheLayoutRule) {
    struct Case {
        int clientWidth, clientHeight;
        int gridWidth, gridHeight, buttonTop, button2Left;
    };
    const Case cases[] = {
        {881, 522, 866, 422, 472, 761},
        {1000, 700, 985, 600, 650, 880},
        {881, 100, 866, 0, 50, 761},
        {10, 90, -5, -10, 40, -110},  // no lower bound: the values are kept as computed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clientWidth) + " x " + std::to_string(c.clientHeight));
        ShowWithClientSize(c.clientWidth, c.clientHeight);
        ASSERT_EQ(Form2->ClientWidth(), c.clientWidth);
        ASSERT_EQ(Form2->ClientHeight(), c.clientHeight);

        const vcl::TStringGrid& grid = *Form2->StringGrid1;
        EXPECT_EQ(grid.Left(), 5);
        EXPECT_EQ(grid.Top(), 8);
        EXPECT_EQ(grid.Width(), c.gridWidth);
        EXPECT_EQ(grid.Height(), c.gridHeight);
        EXPECT_EQ(Form2->Button1->Left(), 33);
        EXPECT_EQ(Form2->Button1->Top(), c.buttonTop);
        EXPECT_EQ(Form2->Button2->Left(), c.button2Left);
        EXPECT_EQ(Form2->Button2->Top(), c.buttonTop);
        for (vcl::TButton* button : {Form2->Button1, Form2->Button2}) {
            EXPECT_EQ(button->Width(), 75);
            EXPECT_EQ(button->Height(), 25);
        }
        // The widgets show the same, a negative size as none.
        EXPECT_EQ(GridView()->geometry(), QRect(5, 8, std::max(0, c.gridWidth), std::max(0, c.gridHeight)));
        EXPECT_EQ(Button(Form2->Button2)->geometry(), QRect(c.button2Left, c.buttonTop, 75, 25));
        EXPECT_EQ(Form2->Memo1->Left(), 489);
        EXPECT_EQ(Form2->Memo1->Top(), 408);
        EXPECT_FALSE(NativeWidget(*Form2->Memo1)->isVisible());
    }
}

TEST_F(MainWindowTest, BeforeAScanTheGridShowsTheTitlesAndOneEmptyRow) {
    ShowWithClientSize(881, 522);
    EXPECT_EQ(Form2->StringGrid1->RowCount(), 2);
    EXPECT_EQ(Model()->rowCount(), 1);
    EXPECT_EQ(Model()->columnCount(), 5);
    const char* titles[] = {"", "Filename", "Patch Name", "MediaID", "MediaID (XEXs)", "Region (XEXs)"};
    for (int column = 1; column < 6; ++column) {
        EXPECT_EQ(CellShown(column, 0), titles[column]);
    }
    EXPECT_EQ(Form2->StringGrid1->Cells(0, 0), "");
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(CellShown(column, 1), "") << "column " << column;
    }
    // The memo's design text is gone: the list is empty, and so is the list file.
    EXPECT_TRUE(Form2->Memo1->Lines().Lines().empty());
    EXPECT_EQ(Form2->CurrentResults().CurrentRow, 1);
    QTest::keyClick(Button(Form2->Button2), Qt::Key_Return);  // the keyboard presses it too
    EXPECT_TRUE(std::filesystem::exists(ListFile()));
    EXPECT_EQ(testing::ReadFileText(ListFile()), "");
}

TEST_F(MainWindowTest, ScanFillsTheGridRowByRowAndSaveListWritesTheList) {
    WritePackage("alpha.tu", "Alpha Update 1", 0x11223344, {tools::PatchEntry(20, tools::IdFromValue(0xA1A2A3A4), 0xFFFFFFFF)});
    WritePackage("beta.tu", "Caf\xE9 Racer", 0x55667788, {});  // a Windows-1252 byte in the name
    WritePackage("gamma.tu", "Gamma", 0x99AABBCC,
                 {tools::PatchEntry(20, tools::IdFromValue(0x01020304), 0x00FF00FF),
                  tools::PatchEntry(40, tools::IdFromValue(0x05060708), 0x00FE0000)});
    testing::WriteFileText(folder_.File("notes.txt"), "not a package");
    ShowWithClientSize(881, 522);

    int inserted = 0;
    int resets = 0;
    QObject::connect(Model(), &QAbstractItemModel::rowsInserted, [&inserted](const QModelIndex&, int first, int last) {
        inserted += last - first + 1;
    });
    QObject::connect(Model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });

    Press(Form2->Button1);

    EXPECT_EQ(Form2->StringGrid1->RowCount(), 4);
    EXPECT_EQ(Model()->rowCount(), 3);
    EXPECT_EQ(inserted, 2);  // the first package fills the empty row
    EXPECT_EQ(resets, 0);

    // The rows come in the listing's order: find each package's row by its name.
    struct ExpectedRow {
        std::vector<std::string> shown;  // columns 1 to 5 as the grid shows them
        std::string line;                // the summary line, bytes as in the package
    };
    const ExpectedRow expectedRows[] = {
        {{"alpha.tu", "Alpha Update 1", "11223344", "A1A2A3A4 ", "FFFFFFFF - Region Free"},
         "alpha.tu - Alpha Update 1 [11223344] [A1A2A3A4] - FFFFFFFF - Region Free"},
        {{"beta.tu", "Caf\u00E9 Racer", "55667788", "", ""}, "beta.tu - Caf\xE9 Racer [55667788] [] - "},
        {{"gamma.tu", "Gamma", "99AABBCC", "01020304 05060708 ", "00FE0000 - PAL(E)"},
         "gamma.tu - Gamma [99AABBCC] [01020304 05060708] - 00FE0000 - PAL(E)"},
    };
    std::string expectedList;
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(CellShown(0, row), std::to_string(row));
        const std::string name = CellShown(1, row);
        const ExpectedRow* match = nullptr;
        for (const ExpectedRow& expected : expectedRows) {
            if (expected.shown[0] == name) {
                match = &expected;
            }
        }
        ASSERT_NE(match, nullptr) << name;
        for (int column = 1; column < 6; ++column) {
            EXPECT_EQ(CellShown(column, row), match->shown[static_cast<std::size_t>(column - 1)])
                << name << " column " << column;
        }
        expectedList += match->line + "\r\n";
    }
    ASSERT_EQ(Form2->Memo1->Lines().Lines().size(), 3u);

    Press(Form2->Button2);
    EXPECT_EQ(testing::ReadFileText(ListFile()), expectedList);

    // A second scan of a folder with fewer packages takes rows away without a reset.
    std::filesystem::remove(folder_.File("alpha.tu"));
    std::filesystem::remove(folder_.File("gamma.tu"));
    Press(Form2->Button1);
    EXPECT_EQ(Form2->StringGrid1->RowCount(), 2);
    EXPECT_EQ(Model()->rowCount(), 1);
    EXPECT_EQ(CellShown(1, 1), "beta.tu");
    EXPECT_EQ(resets, 0);
}

TEST_F(MainWindowTest, AListFileThatCannotBeCreatedShowsTheErrorBoxAndTheWindowGoesOn) {
    WritePackage("alpha.tu", "Alpha", 0x11223344, {});
    ShowWithClientSize(881, 522);
    Press(Form2->Button1);
    std::filesystem::create_directory(ListFile());  // a folder where the list file goes

    testing::ErrorBoxWatcher::Seen seen;
    {
        testing::ErrorBoxWatcher watcher;
        Press(Form2->Button2);
        seen = watcher.seen();
    }
    EXPECT_EQ(seen.boxes, 1);
    EXPECT_EQ(seen.caption, "KRV04");
    EXPECT_EQ(seen.text, "Cannot create file \"" + ListFile() + "\". " + platform::SystemErrorText(EISDIR) + ".");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The summary list is unchanged.
    ASSERT_EQ(Form2->Memo1->Lines().Lines().size(), 1u);

    // "Scan" and "Save list" still work.
    std::filesystem::remove(ListFile());
    WritePackage("beta.tu", "Beta", 0x55667788, {});
    Press(Form2->Button1);
    EXPECT_EQ(Form2->StringGrid1->RowCount(), 3);
    Press(Form2->Button2);
    EXPECT_EQ(testing::ReadFileText(ListFile()), Form2->Memo1->Lines().Text());
    EXPECT_EQ(Form2->Memo1->Lines().Lines().size(), 2u);
}

// A form whose constructor sees the reference CreateForm set and then fails.
class FailingForm : public vcl::TForm {
public:
    static inline FailingForm** reference = nullptr;
    static inline bool sawItself = false;
    explicit FailingForm(vcl::TApplication* owner) : TForm(owner) {
        sawItself = *reference == this;
        throw Exception("the description cannot be applied");
    }
};

TEST(CreateForm, TheReferenceIsSetDuringConstructionAndNullAfterAFailure) {
    FailingForm* form = nullptr;
    FailingForm::reference = &form;
    EXPECT_THROW(Application.CreateForm(form), Exception);
    EXPECT_TRUE(FailingForm::sawItself);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(Application.MainForm(), nullptr);
}

}  // namespace
}  // namespace korvane
