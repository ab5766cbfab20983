#include "ui/about_dialog.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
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
constexpr int kInsetX = 140;
constexpr int kInsetY = 48;
const QSize kMinimumWithParent(420, 320);
const QSize kDefaultSize(560, 480);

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

// Builds the scrolling body one section at a time.
class Body {
public:
    explicit Body(QWidget* content) : content_(content), layout_(new QVBoxLayout(content)) {
        layout_->setContentsMargins(0, 0, 12, 0);  // keeps text clear of the scroll bar
        layout_->setSpacing(4);
    }

    void heading(const QString& text) {
        layout_->addSpacing(16);
        auto* label = textLabel(text, content_);
        label->setFont(scaled(content_->font(), 1.25, QFont::DemiBold));
        label->setAccessibleName(text);
        layout_->addWidget(label);
        layout_->addSpacing(6);
    }

    QLabel* paragraph(const QString& text, Qt::TextFormat format = Qt::PlainText) {
        auto* label = textLabel(text, content_, format);
        label->setContentsMargins(0, 0, 0, 4);  // consecutive paragraphs read as separate blocks
        layout_->addWidget(label);
        return label;
    }

    // The mark sits in its own column so that a wrapped line hangs under the text, not the mark.
    void bullet(const QString& text, Qt::TextFormat format = Qt::PlainText) {
        auto* row = new QWidget(content_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(4, 0, 0, 0);
        h->setSpacing(0);
        auto* mark = new QLabel(QStringLiteral("•  "), row);
        mark->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        h->addWidget(mark, 0, Qt::AlignTop);
        auto* label = textLabel(text, row, format);
        h->addWidget(label, 1);
        layout_->addWidget(row);
    }

    void boldLeadBullet(const QString& lead, const QString& sentence) {
        bullet(QStringLiteral("<b>%1</b> — %2").arg(lead.toHtmlEscaped(), sentence.toHtmlEscaped()), Qt::RichText);
    }

    void registerEntry(int number, const QString& title, const QString& description) {
        const QString lead =
            QStringLiteral("%1.&nbsp;&nbsp;%2 — ").arg(number, 2, 10, QLatin1Char('0')).arg(title.toHtmlEscaped());
        paragraph(QStringLiteral("<b>%1</b>%2").arg(lead, description.toHtmlEscaped()), Qt::RichText);
    }

    void finish() { layout_->addStretch(1); }

private:
    QWidget* content_;
    QVBoxLayout* layout_;
};

void fillBody(Body& b) {
    b.heading(QStringLiteral("Release Notes — v%1 (%2)").arg(kVersion, kReleaseDate));
    const QString notes[] = {
        QStringLiteral("Runs as a native desktop application on Linux, Windows and macOS from one codebase."),
        QStringLiteral("Choose portrait or landscape orientation for serialized cut-sheet layouts, with a "
                       "zoom-to-fit preview."),
        QStringLiteral("Serialized sheets reworked so the on-screen preview tracks the printed pages."),
        QStringLiteral("Place a centre logo as an image in the cleared 2D dead-space, or remove it."),
        QStringLiteral("Measurement rulers stay clear of the code in single-code PDF exports."),
        QStringLiteral("Generate QR Code, Data Matrix and 1D barcodes (GS1-128, Code 128, Code 39, EAN-13, EAN-8, "
                       "UPC-A)."),
        QStringLiteral("Encode SGTINs as GS1 element strings, EPC Tag URIs, or GS1 Digital Links."),
        QStringLiteral("Choose the Digital Link resolver from two presets: the GS1 global resolver (id.gs1.org) "
                       "or Kavelo Resolver · resolver.kavelo.example."),
        QStringLiteral("Build serialized sheets and page through them by page size — A4, Letter, A3, Legal, or a "
                       "flexographic continuous web — with a full serial log of every encoded link."),
        QStringLiteral("See the exact printed size live, with mm/inch/vernier rulers on screen and in exports."),
        QStringLiteral("Reserve a clean centre zone for a logo — a square free of all code, sized within the "
                       "error-correction budget."),
        QStringLiteral("Export PNG (exact DPI), SVG and PDF; save and open designs as JSON projects."),
    };
    for (const QString& note : notes) b.bullet(note);
    b.paragraph(QStringLiteral("Full history in CHANGELOG.md."))->setStyleSheet(secondaryCss());

    b.heading(QStringLiteral("Support"));
    auto* support = b.paragraph(
        QStringLiteral("Questions, bug reports and feature requests are welcome by e-mail at "
                       "<a href=\"mailto:support@kavelo.example\">support@kavelo.example</a>. Please include "
                       "the version shown above and your platform (Linux, macOS or Windows). Every message is "
                       "read."),
        Qt::RichText);
    support->setTextInteractionFlags(Qt::TextBrowserInteraction);
    support->setOpenExternalLinks(true);

    b.heading(QStringLiteral("Why “Kavelo”?"));
    b.paragraph(QStringLiteral(
        "The name is invented. It grew out of the two plain things the studio makes all day — a label and "
        "the tag it carries — pressed into a short word that is easy to say and to spell."));
    b.boldLeadBullet(QStringLiteral("Label"),
                     QStringLiteral("Everything Kavelo designs ends up printed: on a label, a cut sheet or a roll."));
    b.boldLeadBullet(QStringLiteral("Tag"),
                     QStringLiteral("Each code is a tag that names one physical item, not just a product line."));
    b.boldLeadBullet(QStringLiteral("Short"),
                     QStringLiteral("Six letters fit a toolbar, a file name and the subject line of a support mail."));
    b.boldLeadBullet(QStringLiteral("Neutral"),
                     QStringLiteral("The word carries no meaning of its own, so it promises only what the tool does."));
    b.boldLeadBullet(QStringLiteral("Lasting"),
                     QStringLiteral("Like the identities it mints, the name is meant to stay the same for years."));
    b.paragraph(QStringLiteral(
        "In short: a small, plain name for a tool that puts lasting, standards-based identities on real things."));

    b.heading(QStringLiteral("How it was built"));
    b.paragraph(QStringLiteral(
        "Kavelo was designed and written from an empty directory into a native Qt 6 desktop application (C++20) "
        "for Linux, Windows and macOS, feature by feature, from one codebase. Its domain core — encoders, "
        "capacity tables, sizing and rendering — is backed by hundreds of automated checks, which decode every "
        "rendered symbol again with an independent decoder."));

    b.heading(QStringLiteral("Development register"));
    struct Entry {
        const char* title;
        const char* description;
    };
    static constexpr Entry kRegister[] = {
        {"Core engine",
         "QR, Data Matrix and 1D (GS1-128 / Code 128 / Code 39 / EAN-13 / EAN-8 / UPC-A) generation with a live "
         "physical-size calculator: outer perimeter as a function of logo dead-space, byte count, DPI and error "
         "correction."},
        {"GS1 identity",
         "SGTIN in three forms — element string, EPC Tag URI and GS1 Digital Link — plus configurable resolver "
         "domains."},
        {"Combined labels", "1D + 2D for the same item on one larger label."},
        {"Serial captions", "The serial printed under every code, incrementing digits in bold."},
        {"Structure-aware dead-space",
         "Centre logo never destroys QR finder, timing or alignment patterns — they show through."},
        {"Composable workspaces",
         "1D / 2D / combined, each as a single design or a serialized sheet, with a live Serialization Log."},
        {"Project files", "All raw parameters saved as well-formatted, externally-editable JSON."},
        {"Print-true rulers", "mm + inch scales with vernier ticks on every sheet, at exact DPI."},
        {"Cross-platform desktop",
         "Native Qt 6 desktop builds for Linux, Windows and macOS from one shared C++20 codebase."},
        {"Layout controls", "Portrait / landscape orientation and a zoom-to-fit preview for serialized sheets."},
    };
    int number = 1;
    for (const Entry& e : kRegister) {
        b.registerEntry(number++, QString::fromUtf8(e.title), QString::fromUtf8(e.description));
    }

    b.heading(QStringLiteral("Why Qt?"));
    b.paragraph(QStringLiteral(
        "One codebase serves every desktop Kavelo runs on — Linux, Windows and macOS — so an identity minted on "
        "any of them is byte-for-byte the same: the same encoders, the same sizing, the same rendering. Portable, "
        "well-tested tooling keeps the tool alive and consistent as the platforms underneath it change."));

    b.heading(QStringLiteral("Why this is open source"));
    b.paragraph(QStringLiteral(
        "Kavelo is released as open source to speed up the move to open, web-resolvable, standards-based "
        "identities for every physical object — GS1 Digital Links, SGTINs and compatible carriers — without "
        "proprietary lock-in."));
    b.paragraph(QStringLiteral(
        "An identity that still resolves years later underpins circular supply chains: reuse, repair, recall, "
        "provenance and end-of-life tracking. The tools that mint it should stay a public good. Use it, fork it, "
        "and help make it better."));
    b.finish();
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About Kavelo"));
    setAccessibleName(tr("About Kavelo"));
    setModal(true);
    setMinimumSize(360, 300);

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

    auto* scroll = new QScrollArea(this);
    scroll->setAccessibleName(tr("About Kavelo details"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    Body body(content);
    fillBody(body);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(tr("Close"), this);
    close->setAccessibleName(tr("Close"));
    close->setDefault(true);
    close->setMinimumSize(110, 36);
    close->setFont(scaled(font(), 1.1, QFont::Normal));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    root->addLayout(buttons);

    if (parent) {
        // Inset from the main window on every side, the way a sheet covers most of it.
        const QRect win = parent->window()->geometry();
        const QSize size = (win.size() - QSize(2 * kInsetX, 2 * kInsetY)).expandedTo(kMinimumWithParent);
        resize(size);
        move(win.center() - QPoint(size.width() / 2, size.height() / 2));
    } else {
        resize(kDefaultSize);
    }
}

void AboutDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!parentWidget() || event->spontaneous()) return;
    // A short drop into place, decelerating, so the sheet reads as coming from the window above it.
    auto* slide = new QPropertyAnimation(this, "pos", this);
    slide->setDuration(100);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setStartValue(pos() - QPoint(0, 16));
    slide->setEndValue(pos());
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void showAboutSheet(QWidget* parent) {
    AboutDialog dialog(parent);
    dialog.exec();
}

}  // namespace kavelo::ui
