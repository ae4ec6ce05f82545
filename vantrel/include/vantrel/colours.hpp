// The editor's colours by what they are for on screen, so that a role
// changes in one place.
#pragma once

#include "textkit/console.hpp"

namespace vantrel::colours {

using textkit::ColourPair;

// Panel and bevel edges: the light and the shadow side, on the background
// of what they stand on.
inline constexpr int kEdgeLight = 15;
inline constexpr int kEdgeShadow = 8;

// Main screen: backdrop, header, file name, status line.
inline constexpr int kScreenBg = 7;  // the grey the panels stand on
inline constexpr ColourPair kMainBackdrop{15, kScreenBg};
inline constexpr ColourPair kHeaderNote{8, kScreenBg};  // version and keys on the header picture
inline constexpr ColourPair kMakerCredit{0, kScreenBg};
inline constexpr ColourPair kFileName{15, 2};
inline constexpr ColourPair kStatusLine{14, 0};
inline constexpr ColourPair kReadOnlyMark{15, 4};
inline constexpr ColourPair kInspectorLabel{1, kScreenBg};
inline constexpr ColourPair kInspectorValue{0, kScreenBg};

// Hex window.
inline constexpr int kWindowBg = 1;
inline constexpr ColourPair kWindow{15, kWindowBg};  // current colours of the window; erases it
inline constexpr ColourPair kWindowBlank{0, kWindowBg};
inline constexpr ColourPair kWindowEdge{kEdgeShadow, kScreenBg};  // the panel's left edge
inline constexpr ColourPair kWindowOffset{15, kWindowBg};
inline constexpr ColourPair kHexPair{14, kWindowBg};
inline constexpr ColourPair kCharColumn{11, kWindowBg};
inline constexpr ColourPair kCursorCell{0, 7};
inline constexpr ColourPair kSearchHit{12, kWindowBg};
// Selected bytes in both columns, and their count in the status line.
inline constexpr ColourPair kSelection{15, 5};
inline constexpr ColourPair kChangedByte{10, kWindowBg};  // differs from the backup (F8)

// Dialogs (search, go to, quit without changes, not found) and their fields.
inline constexpr int kDialogBg = 3;
inline constexpr ColourPair kDialogLabel{15, kDialogBg};
inline constexpr ColourPair kDialogText{0, kDialogBg};
inline constexpr ColourPair kDialogTopEdge{kEdgeLight, kDialogBg};
inline constexpr ColourPair kOrderLabel{0, kDialogBg};  // "big-endian" in the search dialog's edge
inline constexpr ColourPair kInputField{15, 0};
inline constexpr ColourPair kOfferedText{0, 7};  // a field's offered text, selected
inline constexpr ColourPair kDiskFullText{15, 4};
inline constexpr ColourPair kDiskFullKeys{14, 4};

// Help page.
inline constexpr ColourPair kHelpText{0, 7};

// Before the editor screen: file selection, boxes, fatal errors, the end.
inline constexpr ColourPair kSelectScreen{15, 0};
inline constexpr ColourPair kSelectHeader{0, 7};
inline constexpr ColourPair kFileListFrame{9, 1};
inline constexpr ColourPair kFileEntry{15, 1};
inline constexpr ColourPair kFileBar{15, 3};  // the entry under the bar
inline constexpr ColourPair kLockedBox{15, 4};
inline constexpr ColourPair kBackupBox{15, 2};
inline constexpr ColourPair kFatalScreen{15, 0};
inline constexpr ColourPair kClosingScreen{7, 0};

}  // namespace vantrel::colours
