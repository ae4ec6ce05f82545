// The browser's colours by what they are for on screen, so that a role
// changes in one place. The 43-row layout (tall) and the 25-row layout
// (short) colour some roles differently; those have one constant each.
#pragma once

#include "textkit/console.hpp"

namespace karvello::colours {

using textkit::ColourPair;

// Bevels and panel edges: the light and the shadow side, on the background
// of the box they stand on.
inline constexpr int kEdgeLight = 15;
inline constexpr int kEdgeShadow = 8;
inline constexpr ColourPair kPanelLeftEdge{kEdgeShadow, 7};
inline constexpr ColourPair kPanelRightEdge{kEdgeLight, 7};

// Screen set-up and the ends of the program.
inline constexpr ColourPair kBlackout{0, 0};  // clears while mode and font change
inline constexpr ColourPair kMainBackdropTall{15, 7};
inline constexpr ColourPair kMainBackdropShort{15, 1};
inline constexpr ColourPair kAfterStart{0, 7};      // current colours once the screen stands
inline constexpr ColourPair kClosingText{7, 0};     // the closing text after the browser
inline constexpr ColourPair kOutsideProgram{7, 0};  // the screen lent to another program
inline constexpr ColourPair kCreditsClear{15, 0};
inline constexpr ColourPair kErrorClear{7, 0};
inline constexpr ColourPair kErrorMessage{12, 0};
inline constexpr ColourPair kErrorAdvice{15, 0};

// Header.
inline constexpr ColourPair kHeaderTall{1, 7};
inline constexpr int kHeaderNoteFg = 8;  // version and "F1 - Hilfe" on the title picture
inline constexpr ColourPair kMakerCredit{0, 7};
inline constexpr ColourPair kHeaderTitle{0, 7};  // the short layout's title line

// Status line.
inline constexpr ColourPair kStatusLineTall{14, 0};
inline constexpr ColourPair kStatusLineShort{0, 7};
constexpr ColourPair StatusLine(bool tall) { return tall ? kStatusLineTall : kStatusLineShort; }

// Cheat pane: frame, header (game name, author, OK mark), text.
inline constexpr int kPaneBg = 2;
inline constexpr ColourPair kPaneFrame{10, kPaneBg};
inline constexpr ColourPair kPane{0, kPaneBg};  // plain pane colours: clearing, prompts, notices
inline constexpr ColourPair kPaneHeader{0, kPaneBg};
inline constexpr ColourPair kPaneHeaderFocused{15, kPaneBg};
inline constexpr ColourPair kPaneTextTall{0, kPaneBg};
inline constexpr ColourPair kPaneTextShort{15, kPaneBg};
inline constexpr ColourPair kPaneWarning{4, kPaneBg};
inline constexpr ColourPair kChoiceItem{0, kPaneBg};  // computer choice in the pane
inline constexpr ColourPair kChoiceCursor{15, kPaneBg};

// Search field and game list.
inline constexpr int kListBg = 3;
inline constexpr ColourPair kListFrame{11, kListBg};
inline constexpr ColourPair kListEntry{0, kListBg};
inline constexpr ColourPair kListSelected{15, kListBg};
inline constexpr ColourPair kSearchField{15, kListBg};
inline constexpr ColourPair kSearchFieldIdle{0, kListBg};  // tall layout, focus on the text
inline constexpr ColourPair kScrollBar{7, 0};
inline constexpr ColourPair kFilterHeaderTall{0, kListBg};
inline constexpr ColourPair kFilterTitle{15, kListBg};  // short layout: in the list's frame

// An edited line (find text, filter words).
inline constexpr ColourPair kEditField{15, 1};

// Find marks in the pane.
inline constexpr ColourPair kSearchHit{15, 4};  // the current match
inline constexpr ColourPair kOtherHit{15, 1};

// Computer types box.
inline constexpr ColourPair kTypeBox{0, 7};
inline constexpr ColourPair kTypeFrameShort{1, 1};
inline constexpr ColourPair kTypeNameTall{0, 7};
inline constexpr ColourPair kTypeNameShort{15, 1};

// Help pages.
inline constexpr int kHelpBackdropTallBg = 7;
inline constexpr int kHelpBackdropShortBg = 1;
inline constexpr ColourPair kHelpBottomRowTall{15, 0};
inline constexpr ColourPair kHelpBottomRowShort{0, 7};
inline constexpr ColourPair kHelpPanelLeftEdge{kEdgeShadow, 2};
inline constexpr ColourPair kHelpPanelRightEdge{kEdgeLight, 3};
inline constexpr int kHelpPanelBg = 7;
inline constexpr ColourPair kHelpFrame{12, 6};
inline constexpr ColourPair kHelpTextTall{0, 7};
inline constexpr ColourPair kHelpTextShort{15, 6};

}  // namespace karvello::colours
