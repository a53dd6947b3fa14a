// The floor window_bench measures the program against: the least a wxWidgets program does
// for the same window, compiled with the same toolkit and flags.
//
//   window_bench_bare --frame        a bare frame
//   window_bench_bare --list N       a bare frame with a list of N rows in the project
//                                    list's eight text columns
//
// It runs until it is ended by a signal.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wx/app.h>
#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>

namespace {

constexpr unsigned kColumns = 8;

// The rows' texts made as the control asks for them, as a program's own model would.
class Rows final : public wxDataViewVirtualListModel {
 public:
  explicit Rows(unsigned rows) : wxDataViewVirtualListModel(rows) {}
  unsigned int GetColumnCount() const override { return kColumns; }
  wxString GetColumnType(unsigned int) const override { return "string"; }
  void GetValueByRow(wxVariant& value, unsigned int row, unsigned int column) const override {
    switch (column) {
      case 0: value = wxString::Format("%02u %03u0", row / 64 + 1, row % 64); break;
      case 1: value = wxString::Format("Section title number %u of the project", row); break;
      case 2: value = "01/02/2024"; break;
      default: value = wxString::Format("%u.%u", row, column); break;
    }
  }
  bool SetValueByRow(const wxVariant&, unsigned int, unsigned int) override { return false; }
};

class BareApp final : public wxApp {
 public:
  bool OnInit() override {
    // As large as the program's first main window: most of the work area.
    const wxRect area = wxGetClientDisplayRect();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bare frame", wxDefaultPosition,
                              wxSize(area.width * 9 / 10, area.height * 9 / 10));
    if (rows_ > 0) {
      auto* list = new wxDataViewCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxDV_MULTIPLE | wxDV_HORIZ_RULES | wxDV_VERT_RULES);
      auto* model = new Rows(rows_);
      list->AssociateModel(model);
      model->DecRef();
      for (unsigned c = 0; c < kColumns; ++c)
        list->AppendTextColumn(wxString::Format("Column %u", c + 1), c, wxDATAVIEW_CELL_INERT, 110);
    }
    frame->Show();
    return true;
  }
  unsigned rows_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  unsigned rows = 0;
  if (argc == 2 && std::strcmp(argv[1], "--frame") == 0) {
  } else if (argc == 3 && std::strcmp(argv[1], "--list") == 0) {
    rows = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  } else {
    std::fprintf(stderr, "usage: window_bench_bare --frame | --list N\n");
    return 2;
  }
  auto* app = new BareApp;
  app->rows_ = rows;
  wxApp::SetInstance(app);
  int wxArgc = 1;
  return wxEntry(wxArgc, argv);
}
