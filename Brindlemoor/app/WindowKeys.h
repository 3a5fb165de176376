#pragma once

class QWidget;

namespace bm {

// A secondary window (Settings, About, Permissions, Welcome) closes on Escape and on
// Ctrl+W, as the desktop's own windows do.
void closeOnEscapeAndCtrlW(QWidget* window);

}  // namespace bm
