#pragma once
#include <QImage>
#include <optional>
#include <string>

#include "core/model/app_settings.h"

namespace kavelo {

// The decoded first frame of an image file; none when there is no path or the file cannot be read
// or decoded (an export then goes on without a logo).
QImage loadLogo(const std::optional<std::string>& path);

// What the raster exports show for the workspace: the combined label in the combo mode, otherwise
// the single symbol with the whole payload as its caption. None, with the reason, when there is
// nothing to draw (the data does not resolve, or the symbology cannot carry it).
std::optional<QImage> renderWorkspaceImage(const AppSettings& settings, std::string* reason = nullptr);

// The PNG export: the image above, with rulers when the workspace asks for them in exports, at the
// workspace's print resolution.
std::optional<std::string> renderWorkspacePng(const AppSettings& settings, std::string* reason = nullptr);

}  // namespace kavelo
