// The QPainter canvas: vector pictures drawn into a QImage. Needs Qt Gui only (no widgets and
// no application object), so tools without a window can use it too.
#pragma once

namespace pixavue {

// Installs the QPainter canvas as the platform's canvas factory.
void InstallQtCanvas();

}  // namespace pixavue
