/*
 * Builds the batch list's rows from a table of controls and switches them between five looks.
 * AppendBatchRow creates the controls of all states at once, so a later change just shows, hides
 * or enables controls found again by name. The item's id is written into a label of the row, and
 * RowOf and RowItemId use it to lead from a clicked control back to the item. A control's name
 * therefore has to agree between the table, the setters and the page's click handling.
 */
#include "client/pages/batch_row.h"

#include <array>
#include <cwchar>
#include <vector>

namespace {

// Columns in CellControls run from 0 to 8; a higher one would index past the cells of
// AppendBatchRow.
constexpr int kColumns = 9;

constexpr wchar_t kLabel[] = L"textcolor=\"#ff999999\" endellipsis=\"true\" font=\"0\" visible=\"true\" ";
constexpr wchar_t kStatus[] =
    L"textcolor=\"#ff999999\" endellipsis=\"true\" align=\"left\" textpadding=\"20,-3,0,0\" mouse=\"false\" ";
constexpr wchar_t kTextButton[] =
    L"textcolor=\"#FF666666\" hottextcolor=\"#FF4399FD\" pushedtextcolor=\"#FF4399FD\" "
    L"disabledtextcolor=\"#FF666666\" endellipsis=\"true\" align=\"center\" font=\"0\" ";

struct CellControl {
  int column;
  const wchar_t* kind;
  std::wstring attributes;
};

// A state of column 6: a non-clickable option with its icon.
std::wstring StatusOption(const wchar_t* name, const wchar_t* text, const wchar_t* icon, const wchar_t* padding,
                          bool visible) {
  // The same image serves as normal and selected picture, so the icon stays the same if the option
  // becomes selected.
  const std::wstring image = std::wstring(L"\"file='batchocr\\") + icon + L"' dest='0,0,16,16'\"";
  return std::wstring(kStatus) + L"name=\"" + name + L"\" text=\"" + text + L"\" padding=\"" + padding +
         L"\" visible=\"" + (visible ? L"true" : L"false") + L"\" normalimage=" + image + L" selectedimage=" + image;
}

// Every control of a row, in cell order; texts of the labels come from the item.
const std::vector<CellControl>& CellControls() {
  // Built on first use and shared by all rows, so nothing about a single item may go in here. The
  // visible flags match the RowNotStarted look, which lets a new row go without a SetRowMode call.
  // Columns 6 and 7 hold several controls that take turns.
  static const std::vector<CellControl> controls = {
      {0, L"Label", std::wstring(kLabel) + L"name=\"file_id\" align=\"center\""},
      {1, L"Label", std::wstring(kLabel) + L"name=\"file_sn\" align=\"center\""},
      {2, L"Label", std::wstring(kLabel) + L"name=\"file_name\" align=\"left\""},
      {3, L"Label", std::wstring(kLabel) + L"name=\"file_size\" align=\"center\""},
      {4, L"Label", std::wstring(kLabel) + L"name=\"pic_size\" align=\"center\""},
      {5, L"Button",
       L"name=\"pic_view\" padding=\"30,15,0,0\" width=\"16\" height=\"16\" "
       L"normalimage=\"file='batchocr\\picview.png' source='0,0,16,16'\" "
       L"hotimage=\"file='batchocr\\picview.png' source='16,0,32,16'\" "
       L"pushedimage=\"file='batchocr\\picview.png' source='16,0,32,16'\" "
       L"disabledimage=\"file='batchocr\\picview.png' source='32,0,48,16'\" visible=\"true\" enabled=\"true\""},
      {6, L"Option", StatusOption(L"file_unconver", L"未识别", L"ocrunknow.png", L"60,15,0,0", true)},
      {6, L"Option", StatusOption(L"file_wait", L"等待", L"ocrwait.png", L"60,15,0,0", false)},
      {6, L"Progress",
       L"name=\"file_progress\" padding=\"50,18,35,0\" height=\"7\" borderround=\"3,3\" "
       L"bkimage=\"file='global\\progress_bk.png'\" foreimage=\"file='global\\progress_fg.png'\" value=\"0\" "
       L"visible=\"false\""},
      {6, L"Option", StatusOption(L"file_convered", L"识别完成", L"ocrsuccess.png", L"50,15,0,0", false)},
      {6, L"Option", StatusOption(L"file_converfail", L"识别失败", L"ocrfail.png", L"50,15,0,0", false)},
      {7, L"Button", std::wstring(kTextButton) + L"name=\"file_start\" text=\"开始\" visible=\"true\""},
      {7, L"Button", std::wstring(kTextButton) + L"name=\"file_open\" text=\"打开文件\" visible=\"false\""},
      {7, L"Button", std::wstring(kTextButton) + L"name=\"file_retry\" text=\"重新识别\" visible=\"false\""},
      {8, L"Button", std::wstring(kTextButton) + L"name=\"file_del\" text=\"移除\" visible=\"true\""},
  };
  return controls;
}

// What each look shows (visible) and lets the user press (enabled).
struct Look {
  // The controls of column 6; exactly one is true in each look.
  bool unconver, wait, progress, convered, converfail;
  // Column 7 shows one of start, open and retry in each look. The remove button is never hidden,
  // just disabled.
  bool startShown, startOn, openShown, retryShown, delOn;
};

// Indexed by the value of RowMode, so the entries must stay in that enum's order. Waiting and
// running rows keep the start button visible but disabled; a running row also disables remove,
// while a waiting one can still be removed.
constexpr std::array<Look, 5> kLooks = {{
    /* RowFailed */ {false, false, false, false, true, false, false, false, true, true},
    /* RowNotStarted */ {true, false, false, false, false, true, true, false, false, true},
    /* RowWaiting */ {false, true, false, false, false, true, false, false, false, true},
    /* RowRunning */ {false, false, true, false, false, true, false, false, false, false},
    /* RowDone */ {false, false, false, true, false, false, false, true, false, true},
}};

CControlUI* Find(CListContainerElementUI& row, const wchar_t* name) { return row.FindControlByName(name); }

void Show(CListContainerElementUI& row, const wchar_t* name, bool visible) {
  // A control the row does not have is passed over.
  if (CControlUI* control = Find(row, name)) control->SetVisible(visible);
}

void Enable(CListContainerElementUI& row, const wchar_t* name, bool enabled) {
  if (CControlUI* control = Find(row, name)) control->SetEnabled(enabled);
}

// Column 0 gets the item's id, which RowItemId reads back later; column 1 gets the number passed
// in, which is for display.
std::wstring LabelText(const CellControl& control, const BatchFileItem& item, int number) {
  switch (control.column) {
    case 0: return std::to_wstring(item.id);
    case 1: return std::to_wstring(number);
    case 2: return item.fileName;
    case 3: return item.sizeText;
    case 4: return item.pictureSizeText;
    default: return {};
  }
}

}  // namespace

CListContainerElementUI* AppendBatchRow(CListUI& list, const std::wstring& rowTemplate, const BatchFileItem& item,
                                        int number) {
  CDialogBuilder builder;
  auto* row = dynamic_cast<CListContainerElementUI*>(builder.Create(rowTemplate));
  // The template's root has to be a list container element; anything else, or a template that
  // cannot be built, gives no row and leaves the list unchanged.
  if (!row) return nullptr;
  std::array<CHorizontalLayoutUI*, kColumns> cells;
  // All nine cells exist before the table is walked, so an entry can name its column directly.
  // Within a cell, controls keep the table's order.
  for (CHorizontalLayoutUI*& cell : cells) {
    cell = new CHorizontalLayoutUI();
    row->Add(cell);
  }
  for (const CellControl& entry : CellControls()) {
    CControlUI* control = CDialogBuilder::CreateKnownControl(entry.kind);
    control->ApplyAttributeList(entry.attributes);
    // Columns 0 to 4 hold one label each, filled from the item; states and buttons already have
    // their texts from the attributes.
    if (entry.column <= 4) control->SetText(LabelText(entry, item, number));
    cells[static_cast<std::size_t>(entry.column)]->Add(control);
  }
  list.Add(row);
  return row;
}

void SetRowMode(CListContainerElementUI& row, RowMode mode) {
  const Look& look = kLooks[static_cast<std::size_t>(mode)];
  Show(row, L"file_unconver", look.unconver);
  Show(row, L"file_wait", look.wait);
  Show(row, L"file_progress", look.progress);
  Show(row, L"file_convered", look.convered);
  Show(row, L"file_converfail", look.converfail);
  Show(row, L"file_start", look.startShown);
  Enable(row, L"file_start", look.startOn);
  Show(row, L"file_open", look.openShown);
  Show(row, L"file_retry", look.retryShown);
  Enable(row, L"file_del", look.delOn);
  // Leaving the failed look drops the last failure's text and tool-tip, so a retried picture does
  // not keep its old reason. For RowFailed itself the caller sets them with SetRowFailure.
  if (mode != RowFailed) SetRowFailure(row, L"识别失败", L"");
  // Undoes the text of SetRowFirstFrameOnly. Its tool-tip is replaced by the call above, since
  // both states lie in the same cell.
  if (CControlUI* done = Find(row, L"file_convered")) done->SetText(L"识别完成");
}

// Call after SetRowMode with RowDone, which would otherwise overwrite the text and the tool-tip
// set here.
void SetRowFirstFrameOnly(CListContainerElementUI& row) {
  CControlUI* state = Find(row, L"file_convered");
  if (!state) return;
  state->SetText(L"已识别首帧");
  if (CControlUI* cell = state->GetParent()) cell->SetToolTip(L"这是一张动图，只识别了它的第一帧。");
}

void SetRowFailure(CListContainerElementUI& row, const std::wstring& shortText, const std::wstring& reason) {
  CControlUI* state = Find(row, L"file_converfail");
  if (!state) return;
  state->SetText(shortText);
  // The state option takes no mouse: its cell shows the tool-tip.
  if (CControlUI* cell = state->GetParent()) cell->SetToolTip(reason);
}

void SetRowProgress(CListContainerElementUI& row, int value) {
  // The value is set whether or not the bar is visible; a missing control or one of another kind
  // is skipped.
  if (auto* progress = dynamic_cast<CProgressUI*>(Find(row, L"file_progress"))) progress->SetValue(value);
}

CListContainerElementUI* RowOf(CControlUI* control) {
  // Starts with the control itself, so a row passed in is its own answer, and the nearest
  // enclosing row wins.
  for (; control; control = control->GetParent())
    if (auto* row = dynamic_cast<CListContainerElementUI*>(control)) return row;
  return nullptr;
}

std::optional<int> RowItemId(CListContainerElementUI& row) {
  CControlUI* label = Find(row, L"file_id");
  if (!label) return std::nullopt;
  const std::wstring text = label->GetText();
  wchar_t* end = nullptr;
  const long id = std::wcstol(text.c_str(), &end, 10);
  // The whole label has to be a number: "12" gives 12, but "12a" stops at the "a" and is refused.
  // Empty text needs its own test, because there end also points at the terminator and id would
  // pass as 0.
  if (text.empty() || *end != L'\0') return std::nullopt;
  return static_cast<int>(id);
}
