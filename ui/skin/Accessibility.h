#pragma once
// What assistive technology (screen readers, any AT-SPI client) sees of the skinned components.
// The picture buttons are QAbstractButtons, which Qt already presents as push buttons named by
// their caption. A TJvImage that reacts to clicks (navigation images, off-mode images, logo) is
// presented as a push button with a press action; one that does not is a picture.

namespace ui {

// Registers the accessibility factory for the skinned components; later calls do nothing.
void InstallAccessibility();

} // namespace ui
