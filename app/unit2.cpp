#include "app/unit2.h"

#include <array>

#include "platform/platform.h"
#include "results/list_file.h"
#include "results/scan_results.h"

namespace korvane {

using namespace vcl;

namespace {

// The window as it was designed, in one place. The constructor applies it before
// anything else; afterwards only InitResults, the scan and the layout rule change it.
struct ControlDescription {
    int left, top, width, height;
    int tabOrder;
    const char* caption;
};

struct FormDescription {
    const char* caption;
    int clientWidth, clientHeight;
    int left, top;
    TPosition position;
    TWindowState windowState;
    const char* fontName;
    int fontHeight;

    ControlDescription button1;  // "Scan"
    ControlDescription stringGrid1;
    ControlDescription memo1;
    ControlDescription button2;  // "Save list"

    bool memoVisible;
    const char* memoDesignText;

    int gridColCount, gridRowCount, gridFixedCols, gridFixedRows;
    int gridDefaultColWidth, gridDefaultRowHeight;
    std::array<int, kColumnCount> gridColWidths;
    TGridOptions gridOptions;
    TScrollStyle gridScrollBars;
};

constexpr FormDescription kForm2Description{
    .caption = "Korvane 0.4 Test",
    .clientWidth = 881,
    .clientHeight = 522,
    .left = 0,
    .top = 0,
    .position = TPosition::poDesktopCenter,
    .windowState = TWindowState::wsMaximized,
    .fontName = "Tahoma",
    .fontHeight = -11,
    .button1 = {33, 472, 75, 25, 0, "Scan"},
    .stringGrid1 = {5, 8, 870, 445, 1, nullptr},
    .memo1 = {489, 408, 185, 89, 2, nullptr},
    .button2 = {761, 472, 75, 25, 3, "Save list"},
    .memoVisible = false,
    .memoDesignText = "Memo1",
    .gridColCount = 6,
    .gridRowCount = 2,
    .gridFixedCols = 1,
    .gridFixedRows = 1,
    .gridDefaultColWidth = 20,
    .gridDefaultRowHeight = 20,
    .gridColWidths = {20, 243, 344, 64, 174, 512},
    .gridOptions = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goColSizing,
    .gridScrollBars = TScrollStyle::ssBoth,
};

void ApplyBounds(TControl& control, const ControlDescription& description) {
    control.SetBounds(description.left, description.top, description.width, description.height);
}

std::string ComputeProgramFolder() {
    return platform::FolderOfPath(platform::ExecutablePath());
}

}  // namespace

std::string ProgramFolder = ComputeProgramFolder();
TForm2* Form2 = nullptr;

TForm2::TForm2(TApplication* owner) : TForm(owner) {
    const FormDescription& d = kForm2Description;

    SetCaption(d.caption);
    SetClientWidth(d.clientWidth);
    SetClientHeight(d.clientHeight);
    SetLeft(d.left);
    SetTop(d.top);
    SetPosition(d.position);
    SetWindowState(d.windowState);
    SetFont(TFont{d.fontName, d.fontHeight});

    // Created in declaration order; the tab order comes from the description.
    Button1 = new TButton(this);
    ApplyBounds(*Button1, d.button1);
    Button1->SetCaption(d.button1.caption);
    Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };

    StringGrid1 = new TStringGrid(this, results_.Table);
    ApplyBounds(*StringGrid1, d.stringGrid1);
    StringGrid1->SetColCount(d.gridColCount);
    StringGrid1->SetFixedCols(d.gridFixedCols);
    StringGrid1->SetFixedRows(d.gridFixedRows);
    StringGrid1->SetDefaultColWidth(d.gridDefaultColWidth);
    StringGrid1->SetDefaultRowHeight(d.gridDefaultRowHeight);
    for (int column = 0; column < kColumnCount; ++column) {
        StringGrid1->SetColWidths(column, d.gridColWidths[static_cast<std::size_t>(column)]);
    }
    StringGrid1->SetOptions(d.gridOptions);
    StringGrid1->SetScrollBars(d.gridScrollBars);
    StringGrid1->SetRowCount(d.gridRowCount);

    Memo1 = new TMemo(this, results_.Summary);
    ApplyBounds(*Memo1, d.memo1);
    Memo1->SetVisible(d.memoVisible);
    Memo1->Lines().Add(d.memoDesignText);

    Button2 = new TButton(this);
    ApplyBounds(*Button2, d.button2);
    Button2->SetCaption(d.button2.caption);
    Button2->OnClick = [this](TObject* sender) { Button2Click(sender); };

    Button1->SetTabOrder(d.button1.tabOrder);
    StringGrid1->SetTabOrder(d.stringGrid1.tabOrder);
    Memo1->SetTabOrder(d.memo1.tabOrder);
    Button2->SetTabOrder(d.button2.tabOrder);
    // Wired once the controls it moves exist.
    OnResize = [this](TObject* sender) { FormResize(sender); };

    InitResults(results_);
}

TForm2::~TForm2() {
    // The grid and the memo refer to results_, which goes before the base class does.
    DestroyControls();
}

void TForm2::Button1Click(TObject*) {
    // The scan reports nothing to the user: a folder that cannot be listed leaves the
    // table empty, files that cannot be opened are passed over.
    ScanFolder(ProgramFolder, results_);
}

void TForm2::Button2Click(TObject*) {
    SaveList(ProgramFolder, results_.Summary);
}

void TForm2::FormResize(TObject*) {
    StringGrid1->SetWidth(Form2->ClientWidth() - 15);
    StringGrid1->SetHeight(Form2->ClientHeight() - 100);
    Button1->SetTop(Form2->ClientHeight() - 50);
    Button2->SetTop(Form2->ClientHeight() - 50);
    Button2->SetLeft(Form2->ClientWidth() - 120);
}

}  // namespace korvane
