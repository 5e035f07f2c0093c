/*
 * Runs short sequences of steps on a fresh PicturePageState and compares the outcome with a table.
 * Each row gives the answer to its last step and the state left behind: view, work in progress,
 * recognition, and what the page may offer. Work and recognition are tracked separately, so a
 * picture can load or a capture start while a recognition runs.
 */
#include "client/tasks/picture_page_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

enum class Step { kLoad, kEndWork, kShow, kCut, kMove, kForget, kRecognise, kEndRecognition, kCapture };

// Takes the step; whether the state took it.
bool Take(PicturePageState& state, Step step) {
  switch (step) {
    case Step::kLoad: return state.StartWork(PageWork::kLoading);
    case Step::kCapture: return state.StartWork(PageWork::kCapturing);
    // Steps whose method returns nothing count as taken, even when they change nothing. A move
    // after the picture is forgotten yields true and leaves the view empty.
    case Step::kEndWork: state.EndWork(); return true;
    case Step::kShow: state.ShowPicture(); return true;
    case Step::kCut: return state.Cut();
    case Step::kMove: state.Move(); return true;
    case Step::kForget: state.ForgetPicture(); return true;
    case Step::kRecognise: return state.StartRecognition();
    case Step::kEndRecognition: return state.EndRecognition();
  }
  // Reached only by a value outside the enumeration, as each enumerator returns from the switch.
  return false;
}

// One row of the table. lastTaken is about the final step alone; the fields after it describe the
// state once all steps have run.
struct Case {
  const char* what;
  std::vector<Step> steps;
  bool lastTaken;
  PictureView view;
  PageWork work;
  bool recognising;
  bool mayRecognise;
  bool buttons;
};

using enum Step;
constexpr auto kEmpty = PictureView::kEmpty, kMoving = PictureView::kMoving, kCutting = PictureView::kCutting;
constexpr auto kNone = PageWork::kNone, kLoading = PageWork::kLoading, kCapturing = PageWork::kCapturing;

TEST(PicturePageStateTest, EachStepIsTakenOnlyWhereTheStateAllowsIt) {
  // Recognition needs a picture, no loading and no other recognition; a capture in progress does
  // not stop it. Buttons are off while loading or recognising, but stay on for an empty page and
  // during a capture alone. For kShow, kRecognise, kCut the view becomes cutting while the
  // recognition goes on, so buttons and MayRecognise stay false.
  const Case cases[] = {
      {"nothing to recognise on an empty page", {kRecognise}, false, kEmpty, kNone, false, false, true},
      {"nothing to cut on an empty page", {kCut}, false, kEmpty, kNone, false, false, true},
      {"one decoding at a time", {kLoad, kLoad}, false, kEmpty, kLoading, false, false, false},
      {"a decoded picture may be recognised", {kLoad, kEndWork, kShow, kRecognise}, true, kMoving, kNone, true, false, false},
      {"not while the next picture decodes", {kShow, kLoad, kRecognise}, false, kMoving, kLoading, false, false, false},
      {"another picture opens while one is recognised", {kShow, kRecognise, kLoad}, true, kMoving, kLoading, true, false, false},
      {"one recognition at a time", {kShow, kRecognise, kRecognise}, false, kMoving, kNone, true, false, false},
      {"the cut is recognised", {kShow, kCut, kRecognise}, true, kCutting, kNone, true, false, false},
      {"cutting while a recognition runs", {kShow, kRecognise, kCut}, true, kCutting, kNone, true, false, false},
      {"a recognition ended frees the buttons", {kShow, kRecognise, kEndRecognition}, true, kMoving, kNone, false, true, true},
      {"none to end", {kShow, kEndRecognition}, false, kMoving, kNone, false, true, true},
      {"back to move mode", {kShow, kCut, kMove}, true, kMoving, kNone, false, true, true},
      {"a new picture comes in move mode", {kShow, kCut, kShow}, true, kMoving, kNone, false, true, true},
      {"the picture gone, its mode too", {kShow, kCut, kForget, kMove}, true, kEmpty, kNone, false, false, true},
      {"one capture at a time", {kCapture, kCapture}, false, kEmpty, kCapturing, false, false, true},
      {"no decoding during a capture", {kCapture, kLoad}, false, kEmpty, kCapturing, false, false, true},
      {"a capture is recognised before it ends", {kCapture, kShow, kRecognise}, true, kMoving, kCapturing, true, false, false},
      {"a capture again while a recognition runs", {kShow, kRecognise, kCapture}, true, kMoving, kCapturing, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PicturePageState state;
    bool taken = true;
    // Each step overwrites the answer before it, so a refusal earlier in a row shows only through
    // the final state.
    for (const Step step : c.steps) taken = Take(state, step);
    EXPECT_EQ(taken, c.lastTaken);
    EXPECT_EQ(state.View(), c.view);
    EXPECT_EQ(state.Work(), c.work);
    EXPECT_EQ(state.Recognising(), c.recognising);
    EXPECT_EQ(state.MayRecognise(), c.mayRecognise);
    EXPECT_EQ(state.ButtonsEnabled(), c.buttons);
  }
}

}  // namespace
