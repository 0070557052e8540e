// The main window: the result grid, the "Scan" and "Save list" buttons and the hidden
// memo that holds the summary list.
#pragma once

#include <string>

#include "results/result_table.h"
#include "vcl/application.h"
#include "vcl/button.h"
#include "vcl/form.h"
#include "vcl/memo.h"
#include "vcl/string_grid.h"

namespace korvane {

// The folder that holds the executable, with its final separator. Set once before
// main runs; the scan lists it and the list file is written into it. (Tests point it
// at a folder of their own.)
extern std::string ProgramFolder;

class TForm2 : public vcl::TForm {
public:
    // Creates the controls from the form's description, then InitResults.
    explicit TForm2(vcl::TApplication* owner);
    ~TForm2() override;

    vcl::TButton* Button1;
    vcl::TStringGrid* StringGrid1;
    vcl::TMemo* Memo1;
    vcl::TButton* Button2;

    // "Scan": fills the grid from the packages in ProgramFolder.
    void Button1Click(vcl::TObject* sender);
    // "Save list": writes the summary list to the list file in ProgramFolder.
    void Button2Click(vcl::TObject* sender);
    // The layout rule: the grid follows the client area's right and bottom edges, the
    // buttons its bottom edge, "Save list" also its right edge.
    void FormResize(vcl::TObject* sender);

    // What the grid and the memo show: the table, the summary list and the row counter.
    Results& CurrentResults() { return results_; }

private:
    // Built before the constructor's body creates the grid and the memo over it.
    Results results_;
};

// The one main window, set by Application.CreateForm before its constructor runs.
extern TForm2* Form2;

}  // namespace korvane
