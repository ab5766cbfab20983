#include "ui/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <cstdint>

#include "ui/theme.h"

namespace kavelo::ui {

namespace {

// Both come from the build configuration so that the sheet can never disagree with the binary.
const QString kVersion = QStringLiteral(KAVELO_VERSION);
const QString kReleaseDate = QStringLiteral(KAVELO_RELEASE_DATE);

constexpr int kMargin = 24;
constexpr int kWidth = 440;

QFont scaled(QFont font, double factor, QFont::Weight weight) {
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * factor);
    } else if (font.pixelSize() > 0) {
        font.setPixelSize(qRound(font.pixelSize() * factor));
    }
    font.setWeight(weight);
    return font;
}

QString secondaryCss() {
    return QStringLiteral("color: %1;").arg(theme::css(theme::secondaryText()));
}

// A QR-like pictogram: three finder squares and a fixed scatter of modules on a 15 × 15 grid of
// 2-pixel cells, so that every edge lands on a whole pixel and the icon stays crisp at 30 pixels.
class QrGlyph : public QWidget {
public:
    explicit QrGlyph(QWidget* parent) : QWidget(parent) {
        setFixedSize(30, 30);
        setAccessibleName(tr("QR code icon"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        constexpr int cell = 2;
        QPainter p(this);
        const QColor ink = palette().color(QPalette::WindowText);
        auto module = [&](int x, int y) { p.fillRect(x * cell, y * cell, cell, cell, ink); };
        auto finder = [&](int x0, int y0) {
            for (int i = 0; i < 5; ++i) {
                module(x0 + i, y0);
                module(x0 + i, y0 + 4);
                module(x0, y0 + i);
                module(x0 + 4, y0 + i);
            }
            module(x0 + 2, y0 + 2);
        };
        finder(0, 0);
        finder(10, 0);
        finder(0, 10);
        // Rows of the data area as bit masks over the 15 columns (bit 0 is the left column).
        static constexpr std::array<std::uint16_t, 15> kData = {
            0x0000, 0x0080, 0x0140, 0x00A0, 0x0100, 0x0000, 0x5A4D, 0x2693,
            0x4D2A, 0x0000, 0x3480, 0x1A40, 0x5D20, 0x2B80, 0x7640,
        };
        for (int y = 0; y < 15; ++y) {
            for (int x = 0; x < 15; ++x) {
                const bool inFinder = (x < 6 && y < 6) || (x > 8 && y < 6) || (x < 6 && y > 8);
                if (!inFinder && (kData[y] >> x & 1)) module(x, y);
            }
        }
    }
};

QLabel* textLabel(const QString& text, QWidget* parent, Qt::TextFormat format = Qt::PlainText) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(format);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About Kavelo"));
    setAccessibleName(tr("About Kavelo"));
    setModal(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    root->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new QrGlyph(this), 0, Qt::AlignVCenter);
    auto* name = new QLabel(QStringLiteral("Kavelo"), this);
    name->setFont(scaled(font(), 1.7, QFont::Bold));
    name->setAccessibleName(tr("Product name"));
    header->addWidget(name, 0, Qt::AlignVCenter);
    auto* badge = new QLabel(QStringLiteral("v") + kVersion, this);
    badge->setFont(scaled(font(), 1.0, QFont::DemiBold));
    const QColor grey = theme::secondaryText();
    badge->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1, %2, %3, %4); border-radius: 6px; "
                                        "padding: 3px 8px; }")
                             .arg(grey.red())
                             .arg(grey.green())
                             .arg(grey.blue())
                             .arg(qRound(0.18 * 255)));
    badge->setAccessibleName(tr("Version badge"));
    header->addWidget(badge, 0, Qt::AlignVCenter);
    header->addStretch(1);
    root->addLayout(header);

    auto* versionLine = new QLabel(QStringLiteral("Version %1 · %2").arg(kVersion, kReleaseDate), this);
    versionLine->setStyleSheet(secondaryCss());
    versionLine->setAccessibleName(tr("Version and release date"));
    root->addWidget(versionLine);
    root->addSpacing(8);

    auto* purpose = textLabel(
        QStringLiteral("Kavelo designs GS1 barcodes \u2014 QR Code, Data Matrix and 1D symbols, alone, combined on "
                       "one label or as serialized sheets \u2014 and prints them at an exact physical size, to the "
                       "dot of your printer."),
        this);
    purpose->setAccessibleName(tr("What Kavelo does"));
    root->addWidget(purpose);

    auto* support = textLabel(QStringLiteral("Questions and bug reports: "
                                             "<a href=\"mailto:support@kavelo.example\">support@kavelo.example</a>. "
                                             "Please include the version shown above."),
                              this, Qt::RichText);
    support->setTextInteractionFlags(Qt::TextBrowserInteraction);
    support->setOpenExternalLinks(true);
    support->setAccessibleName(tr("Support"));
    root->addWidget(support);
    root->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(tr("Close"), this);
    close->setAccessibleName(tr("Close"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    root->addLayout(buttons);

    // An ordinary dialog: as wide as a few lines of text want, as tall as its content.
    setFixedSize(kWidth,
                 root->hasHeightForWidth() ? root->totalHeightForWidth(kWidth) : root->totalSizeHint().height());
}

void showAboutSheet(QWidget* parent) {
    AboutDialog dialog(parent);
    dialog.exec();
}

}  // namespace kavelo::ui
