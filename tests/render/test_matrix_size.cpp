// The readout's QR version and Data Matrix size are what the encoder really builds: the export of each
// payload class, decoded and its modules counted, is the size the sizer reports.
#include <gtest/gtest.h>

#include <string>

#include "core/compose/batch_build.h"
#include "core/model/app_settings.h"
#include "core/sizing/dpi.h"
#include "core/sizing/sizer.h"
#include "core/symbols/capacity.h"
#include "render/raster_renderer.h"
#include "render_support.h"

namespace kavelo {
namespace {

EncodeConfig configFor(Symbology symbology, std::string data) {
    EncodeConfig c;
    c.symbology = symbology;
    c.ecLevel = QrEcLevel::medium;
    c.data = std::move(data);
    c.dpi = 300;
    c.xDimensionMm = 0.254;  // 3 dots a module
    return c;
}

TEST(MatrixSizeTest, ReadoutEqualsTheExportedSymbolForEveryPayloadClass) {
    struct Case {
        const char* name;
        Symbology symbology;
        std::string data;
        int qrVersion;  // the smallest version at level M by the QR tables; 0 when not checked
    };
    const Case cases[] = {
        // The edges of version 1 at level M: 34 digits, 20 alphanumerics, 14 bytes.
        {"numeric at its edge", Symbology::qrCode, std::string(34, '7'), 1},
        {"numeric past it", Symbology::qrCode, std::string(35, '7'), 2},
        {"alphanumeric at its edge", Symbology::qrCode, std::string(20, 'A'), 1},
        {"alphanumeric past it", Symbology::qrCode, std::string(21, 'A'), 2},
        {"bytes at their edge", Symbology::qrCode, std::string(14, 'a'), 1},
        {"bytes past it", Symbology::qrCode, std::string(15, 'a'), 2},
        // 3000 capitals: over any version's byte capacity at M, well within its alphanumeric one.
        {"long alphanumeric", Symbology::qrCode, std::string(3000, 'A'), 0},
        {"long numeric", Symbology::qrCode, std::string(600, '1'), 0},
        {"mixed", Symbology::qrCode, "https://id.gs1.org/01/09506000134352/21/ABC123456789012345", 0},
        {"Data Matrix digits", Symbology::dataMatrix, std::string(40, '5'), 0},
        {"Data Matrix text", Symbology::dataMatrix, "lot 2026-12 batch ABC", 0},
        {"Data Matrix mixed", Symbology::dataMatrix, "https://id.gs1.org/01/09506000134352/21/6789", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EncodeConfig config = configFor(c.symbology, c.data);
        const SizeResult size = Sizer::compute(config);
        ASSERT_TRUE(size.fits) << (size.warnings.empty() ? "" : size.warnings.front());
        if (c.qrVersion > 0) {
            EXPECT_EQ(size.modulesWide, c.qrVersion * 4 + 17);
        }

        // The exported image, decoded, and its modules counted from its width.
        const QImage image = RasterRenderer::render(config);
        EXPECT_EQ(test::decode(image), c.data);
        const long long moduleDots = Dpi::moduleDots(config.xDimensionMm, config.dpi);
        const long long modules = image.width() / moduleDots - 2 * quietZoneModules(c.symbology);
        EXPECT_EQ(image.width() % moduleDots, 0);
        EXPECT_EQ(modules, size.modulesWide);
        EXPECT_EQ(size.physical.widthPx, image.width());

        // Never more than byte mode needs, and a capacity shown only where it means something.
        if (c.symbology == Symbology::qrCode) {
            const auto byteVersion = QrCapacity::minVersionForBytes(config.byteCount(), config.ecLevel);
            if (byteVersion) {
                EXPECT_LE(size.modulesWide, *byteVersion * 4 + 17);
            }
        }
        if (size.byteCapacity) {
            EXPECT_LE(size.byteCount, *size.byteCapacity);
        }
    }
}

TEST(MatrixSizeTest, DataBeyondEveryVersionStillReportsThatItDoesNotFit) {
    const SizeResult size = Sizer::compute(configFor(Symbology::qrCode, std::string(3000, 'a')));
    EXPECT_FALSE(size.fits);
    ASSERT_FALSE(size.warnings.empty());
    EXPECT_EQ(size.warnings.front(), "Data exceeds QR capacity at EC M");
}

TEST(MatrixSizeTest, EveryItemOfARunTakesTheSizeItsLargestItemNeeds) {
    // A counter that gains digits: the first items would fit a smaller symbol on their own.
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.data.serial = "995";
    s.batchCount = 10;
    const auto batch = buildBatchFor(s);
    ASSERT_TRUE(batch.has_value());
    ASSERT_TRUE(batch->twoDConfig.has_value());
    const EncoderSpec spec = BarcodeFactory::forConfig(*batch->twoDConfig);
    int largest = 0;
    for (const auto& item : batch->items) {
        ASSERT_TRUE(item.twoDPayload.has_value());
        EncodeConfig alone = *batch->twoDConfig;
        alone.data = *item.twoDPayload;
        largest = std::max(largest, Sizer::compute(alone).modulesWide);
        EXPECT_EQ(BarcodeFactory::encode(spec, *item.twoDPayload).columns, batch->twoDSize->modulesWide);
    }
    EXPECT_EQ(batch->twoDSize->modulesWide, largest);
}

}  // namespace
}  // namespace kavelo
