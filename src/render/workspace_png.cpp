#include "render/workspace_png.h"

#include <QFile>

#include "core/errors.h"
#include "core/model/combined_label.h"
#include "render/label_renderer.h"
#include "render/raster_renderer.h"
#include "render/ruler.h"

namespace kavelo {

namespace {
std::nullopt_t nothing(std::string* reason, const std::string& why) {
    if (reason) *reason = why;
    return std::nullopt;
}
}  // namespace

QImage loadLogo(const std::optional<std::string>& path) {
    if (!path || path->empty()) return QImage();
    QFile file(QString::fromStdString(*path));
    if (!file.open(QIODevice::ReadOnly)) return QImage();
    QImage image;
    if (!image.loadFromData(file.readAll())) return QImage();
    return image;
}

std::optional<QImage> renderWorkspaceImage(const AppSettings& settings, std::string* reason) {
    try {
        const QImage logo = loadLogo(settings.logoImagePath);
        if (settings.mode == AppMode::combo) {
            const std::optional<CombinedLabel> label = CombinedLabel::forSettings(settings);
            if (!label) return nothing(reason, "The GTIN and serial do not form an SGTIN for the combined label.");
            return LabelRenderer::render(*label, logo);
        }
        const Resolution resolution = settings.data.resolve();
        if (!resolution.payload) return nothing(reason, resolution.error.value_or("Nothing to encode."));
        const EncodeConfig config = settings.singleConfig();
        return RasterRenderer::render(config, LabelCaption::hri(config.data), logo);
    } catch (const FormatError& e) {
        return nothing(reason, e.what());
    } catch (const ArgumentError& e) {
        return nothing(reason, e.what());
    }
}

std::optional<std::string> renderWorkspacePng(const AppSettings& settings, std::string* reason) {
    std::optional<QImage> image = renderWorkspaceImage(settings, reason);
    if (!image) return std::nullopt;
    const double dpi = settings.safeDpi();
    if (settings.rulersInExports) *image = Ruler::addRulers(*image, dpi);
    return RasterRenderer::toPng(*image, dpi);
}

}  // namespace kavelo
