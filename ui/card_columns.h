#pragma once

// The card grid's columns: a field's name, its value, and its attribute letters (view mode only).
inline constexpr int kNameColumn = 0;
inline constexpr int kValueColumn = 1;
inline constexpr int kAttrColumn = 2;
// The attribute column's width, set at start and at every return to view mode.
inline constexpr int kAttrColumnWidth = 40;
