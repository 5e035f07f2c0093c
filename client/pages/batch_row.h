#pragma once
// One row of the batch list: its nine cells built under the header's columns, its looks, and
// the way back from a control or a job's row handle to the row and its item id.
#include <optional>
#include <string>

#include "client/tasks/batch_file_item.h"
#include "kit/ui/ui.h"

// The row looks; a new row has RowNotStarted.
enum RowMode { RowFailed = 0, RowNotStarted = 1, RowWaiting = 2, RowRunning = 3, RowDone = 4 };

// Builds the row for item from the row template (layout text of "listItem.xml") showing number,
// and appends it to list. Returns the row, or nullptr when the template builds nothing.
CListContainerElementUI* AppendBatchRow(CListUI& list, const std::wstring& rowTemplate, const BatchFileItem& item,
                                        int number);
void SetRowMode(CListContainerElementUI& row, RowMode mode);
// The failed look's state text (a few words) and its cell's tool-tip (the whole reason).
void SetRowFailure(CListContainerElementUI& row, const std::wstring& shortText, const std::wstring& reason);
// The done look for an animated picture: a short note that only its first frame was read, the
// whole note as its cell's tool-tip.
void SetRowFirstFrameOnly(CListContainerElementUI& row);
void SetRowProgress(CListContainerElementUI& row, int value);
// The row a control lies in, or nullptr.
CListContainerElementUI* RowOf(CControlUI* control);
// The item id the row's hidden "file_id" cell holds.
std::optional<int> RowItemId(CListContainerElementUI& row);
