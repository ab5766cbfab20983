// Label layout, Label, Serialization / Sheet of numbered copies, Print, Rulers and Logo: how the symbols are
// laid out and printed.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/compose/batch_build.h"
#include "core/compose/item_list.h"
#include "ui/controls/labeled_field.h"
#include "ui/controls/number_field.h"
#include "ui/controls/plain_text_field.h"
#include "ui/dialogs.h"
#include "ui/import_list_dialog.h"
#include "ui/inputs_sections.h"
#include "ui/inputs_widgets.h"
#include "ui/store_bridge.h"
#include "ui/theme.h"

namespace kavelo::ui::inputs {

namespace {

// Shows the stored number and, when the sizer computes with another one, which and why.
void showNumber(NumberField* field, double stored, double used, double lo, double hi, const QString& what,
                const QString& unit, std::optional<QString> rangeUnit = std::nullopt) {
    field->setValue(stored);
    if (auto note = usedNote(stored, used, lo, hi, what, unit, rangeUnit.value_or(unit))) {
        // A used value comes from one reason only (a clamp bound or the fallback), so equal values mean
        // an equal note.
        if (field->usedValue() != note->first) field->setUsedValue(note->first, note->second);
    } else if (field->usedValue()) {
        field->setUsedValue(std::nullopt);
    }
}

// A box of controls that appear and disappear together, `top` px below what precedes them.
QWidget* group(int top, int spacing = 0) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, top, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

QPushButton* button(const QString& text, const QString& key) {
    return new PaddedButton(text, key);
}

}  // namespace

// --- Label layout -----------------------------------------------------------------------------------

ComboLayoutSection::ComboLayoutSection(StoreBridge& bridge) : SettingsSection(QStringLiteral("Label layout"), bridge) {
    arrangement_ = enumPopup(QStringLiteral("arrangement"), kLabelArrangements, &AppSettings::arrangement);
    arrangementField_ = labeled(QStringLiteral("Arrangement"), arrangement_);
    addWidget(arrangementField_);

    gap_ = numberField(QStringLiteral("labelGapMm"));
    connect(gap_, &NumberField::edited, this,
            [this](double v) { edit(QStringLiteral("labelGapMm"), [v](AppSettings& s) { s.labelGapMm = v; }); });
    addWidget(labeled(QStringLiteral("Gap between 1D & 2D (mm)"), gap_));

    padding_ = numberField(QStringLiteral("labelPaddingMm"));
    connect(padding_, &NumberField::edited, this, [this](double v) {
        edit(QStringLiteral("labelPaddingMm"), [v](AppSettings& s) { s.labelPaddingMm = v; });
    });
    paddingField_ = labeled(QStringLiteral("Outer padding (mm)"), padding_);
    addWidget(paddingField_);
}

void ComboLayoutSection::sync(const AppSettings& s) {
    // A serialized run stacks its labels in cells of their own: only the gap applies there.
    const bool full = s.mode == AppMode::combo;
    arrangementField_->setVisible(full);
    paddingField_->setVisible(full);
    if (full) showValue(arrangement_, asInt(s.arrangement));
    showNumber(gap_, s.labelGapMm, s.safeLabelGapMm(), 0, 100, QStringLiteral("The gap"), QStringLiteral(" mm"));
    if (full)
        showNumber(padding_, s.labelPaddingMm, s.safeLabelPaddingMm(), 0, 100, QStringLiteral("The outer padding"),
                   QStringLiteral(" mm"));
}

// --- Label ------------------------------------------------------------------------------------------

LabelDesignerSection::LabelDesignerSection(StoreBridge& bridge, Dialogs& dialogs)
    : SectionCard(QStringLiteral("Label")), bridge_(bridge), dialogs_(dialogs) {
    help_ = helpText(QStringLiteral(
        "Click an element in the preview to select it; drag to move, drag the corner handle to resize. The 2D "
        "carries the Digital Link URL, the 1D the GS1 element string; one shared human-readable line spans the "
        "label."));
    addWidget(help_);
    addSpacing(10);

    // A new size invalidates every placement: the label is arranged afresh for it.
    width_ = numberField(QStringLiteral("label.wMm"));
    connect(width_, &NumberField::edited, this, [this](double v) {
        if (const auto w = clamped(v, 10, 2000))
            mutate(QStringLiteral("label.wMm"), [w = *w](LabelSpec& l) {
                l.wMm = w;
                l.el.clear();
            });
    });
    addWidget(labeled(QStringLiteral("Label width (mm)"), width_));

    height_ = numberField(QStringLiteral("label.hMm"));
    connect(height_, &NumberField::edited, this, [this](double v) {
        if (const auto h = clamped(v, 10, 2000))
            mutate(QStringLiteral("label.hMm"), [h = *h](LabelSpec& l) {
                l.hMm = h;
                l.el.clear();
            });
    });
    addWidget(labeled(QStringLiteral("Label height (mm)"), height_));

    title_ = textField(QStringLiteral("label.title"));
    connect(title_, &PlainTextField::edited, this, [this](const QString& text) {
        mutate(QStringLiteral("label.title"), [title = text.toStdString()](LabelSpec& l) { l.title = title; });
    });
    addWidget(labeled(QStringLiteral("Title text"), title_));

    titleOn_ = checkRow(QStringLiteral("Title"), QStringLiteral("label.titleOn"));
    connect(titleOn_, &QCheckBox::clicked, this, [this](bool on) {
        mutate(QStringLiteral("label.titleOn"), [on](LabelSpec& l) {
            l.titleOn = on;
            l.el.clear();
        });
    });
    addWidget(titleOn_);

    hriOn_ = checkRow(QStringLiteral("Shared text (HRI)"), QStringLiteral("label.hriOn"));
    connect(hriOn_, &QCheckBox::clicked, this, [this](bool on) {
        mutate(QStringLiteral("label.hriOn"), [on](LabelSpec& l) {
            l.hriOn = on;
            l.el.clear();
        });
    });
    addWidget(hriOn_);

    hriFont_ = numberField(QStringLiteral("label.hriFontMm"));
    connect(hriFont_, &NumberField::edited, this, [this](double v) {
        if (const auto mm = clamped(v, 0, 30))
            mutate(QStringLiteral("label.hriFontMm"), [mm = *mm](LabelSpec& l) { l.hriFontMm = mm; });
    });
    hriFontField_ = labeled(QStringLiteral("HRI font size (mm, 0 = auto)"), hriFont_);
    // The field sits between check rows; the box gives it room above as the caption gives it below.
    hriFontField_->setContentsMargins(0, 6, 0, 0);
    addWidget(hriFontField_);

    frameShown_ = checkRow(QStringLiteral("Show label frame"), QStringLiteral("label.frameShown"));
    connect(frameShown_, &QCheckBox::clicked, this,
            [this](bool on) { mutate(QStringLiteral("label.frameShown"), [on](LabelSpec& l) { l.frameShown = on; }); });
    addWidget(frameShown_);

    framePrinted_ = checkRow(QStringLiteral("Print frame (cut guide)"), QStringLiteral("label.framePrinted"));
    connect(framePrinted_, &QCheckBox::clicked, this, [this](bool on) {
        mutate(QStringLiteral("label.framePrinted"), [on](LabelSpec& l) { l.framePrinted = on; });
    });
    addWidget(framePrinted_);

    snap_ = checkRow(QStringLiteral("Snap to grid"), QStringLiteral("label.snap"));
    connect(snap_, &QCheckBox::clicked, this,
            [this](bool on) { mutate(QStringLiteral("label.snap"), [on](LabelSpec& l) { l.snap = on; }); });
    addWidget(snap_);

    auto* buttons = new QWidget;
    auto* row = new FlowLayout(buttons);
    row->setContentsMargins(0, 10, 0, 0);
    auto* arrange = button(QStringLiteral("Auto-arrange"), QStringLiteral("label.autoArrange"));
    connect(arrange, &QPushButton::clicked, this,
            [this] { mutate(QStringLiteral("label.autoArrange"), [](LabelSpec& l) { l.el.clear(); }); });
    row->addWidget(arrange);
    auto* background = button(QStringLiteral("Background\u2026"), QStringLiteral("label.background"));
    connect(background, &QPushButton::clicked, this, [this] { pickBackground(); });
    row->addWidget(background);
    removeBg_ = button(QStringLiteral("Remove bg"), QStringLiteral("label.removeBg"));
    connect(removeBg_, &QPushButton::clicked, this,
            [this] { mutate(QStringLiteral("label.removeBg"), [](LabelSpec& l) { l.bgImagePath.reset(); }); });
    row->addWidget(removeBg_);
    addWidget(buttons);
}

void LabelDesignerSection::mutate(const QString& key, const std::function<void(LabelSpec&)>& change) {
    bridge_.mutateLabel(key, change);
}

void LabelDesignerSection::pickBackground() {
    const auto path = dialogs_.openFile(this, QStringLiteral("Label background"),
                                        FileTypes{QStringLiteral("Image"), {"png", "jpg", "jpeg"}});
    if (!path) return;
    mutate(QStringLiteral("label.background"), [p = path->toStdString()](LabelSpec& l) { l.bgImagePath = p; });
}

void LabelDesignerSection::sync(const LabelSpec& spec) {
    setTextColor(help_, theme::secondaryText());
    width_->setValue(spec.wMm);
    height_->setValue(spec.hMm);
    title_->setStoredText(QString::fromStdString(spec.title));
    showChecked(titleOn_, spec.titleOn);
    showChecked(hriOn_, spec.hriOn);
    hriFontField_->setVisible(spec.hriOn);
    if (spec.hriOn) hriFont_->setValue(spec.hriFontMm);
    showChecked(frameShown_, spec.frameShown);
    showChecked(framePrinted_, spec.framePrinted);
    showChecked(snap_, spec.snap);
    removeBg_->setVisible(spec.bgImagePath.has_value());
    removeBg_->setToolTip(spec.bgImagePath ? QString::fromStdString(*spec.bgImagePath) : QString());
}

// --- Serialization / Sheet of numbered copies -------------------------------------------------------

namespace {
const QString kRunHelp = QStringLiteral(
    "The trailing digits increment per item \u2014 6789, 6790, \u2026 \u2014 and any leading text stays as a "
    "fixed prefix. Every generated identifier is listed in the Serialization Log.");
const QString kListHelp = QStringLiteral(
    "Each row of the list is one item, in the file's order. Every identifier is listed in the Serialization Log.");
// A sheet of copies is a run too: every copy carries its own serial.
const QString kCopiesHelp = QStringLiteral(
    "Every copy is numbered: the serial\u2019s trailing digits increment per copy \u2014 6789, 6790, \u2026 "
    "\u2014 and any leading text stays as a fixed prefix. Every copy\u2019s identifier is listed in the "
    "Serialization Log.");
}  // namespace

BatchSection::BatchSection(StoreBridge& bridge, Dialogs& dialogs)
    : SettingsSection(QStringLiteral("Serialization"), bridge), dialogs_(dialogs) {
    list_ = group(0, 6);
    list_->setObjectName(QStringLiteral("batch.list"));
    listLine_ = helpText({});
    listLine_->setObjectName(QStringLiteral("batch.list.line"));
    list_->layout()->addWidget(listLine_);
    auto* buttons = new QWidget;
    auto* flow = new FlowLayout(buttons);
    flow->setContentsMargins(0, 0, 0, 8);
    import_ = button(QStringLiteral("Import list\u2026"), QStringLiteral("batch.importList"));
    import_->setToolTip(QStringLiteral("Takes the run's items from a CSV, TSV or text file, one item per row."));
    connect(import_, &QPushButton::clicked, this, [this] { chooseAndImportList(window(), bridge_, dialogs_); });
    flow->addWidget(import_);
    useCounter_ = button(QStringLiteral("Use counter"), QStringLiteral("batch.useCounter"));
    useCounter_->setToolTip(QStringLiteral("Counts the items up from the serial again; the list stays named."));
    connect(useCounter_, &QPushButton::clicked, this, [this] {
        edit(QStringLiteral("list.useCounter"), [](AppSettings& s) { s.serialSource = SerialSource::counter; });
    });
    flow->addWidget(useCounter_);
    list_->layout()->addWidget(buttons);
    addWidget(list_);

    serial_ = textField(QStringLiteral("batch.serial"));
    connect(serial_, &PlainTextField::edited, this, [this](const QString& text) {
        editData(QStringLiteral("batch.serial"),
                 [serial = text.toStdString()](DataSourceInput& d) { d.serial = serial; });
    });
    serialField_ = labeled(QStringLiteral("Serial \u2014 start of serialization (counter printed bold)"), serial_);
    addWidget(serialField_);

    help_ = helpText(kRunHelp);
    addWidget(help_);
    addSpacing(8);

    // Copies and count are separate settings, so switching between sheet and serial modes keeps both.
    copies_ = numberField(QStringLiteral("batchCopies"));
    connect(copies_, &NumberField::edited, this, [this](double v) {
        if (const auto n = roundedClamped(v, 1, 2000))
            edit(QStringLiteral("batchCopies"), [n = *n](AppSettings& s) { s.batchCopies = n; });
    });
    copiesField_ = labeled(QStringLiteral("Copies (each one numbered)"), copies_);
    addWidget(copiesField_);

    count_ = numberField(QStringLiteral("batchCount"));
    connect(count_, &NumberField::edited, this, [this](double v) {
        if (const auto n = roundedClamped(v, 1, 2000))
            edit(QStringLiteral("batchCount"), [n = *n](AppSettings& s) { s.batchCount = n; });
    });
    countField_ = labeled(QStringLiteral("Count"), count_);
    addWidget(countField_);

    pageFormat_ = enumPopup(QStringLiteral("pageFormat"), kPageFormats, &AppSettings::pageFormat);
    addWidget(labeled(QStringLiteral("Page size"), pageFormat_));

    orientation_ = enumPopup(QStringLiteral("pageOrientation"), kPageOrientations, &AppSettings::pageOrientation);
    orientationField_ = labeled(QStringLiteral("Orientation"), orientation_);
    addWidget(orientationField_);

    columns_ = numberField(QStringLiteral("batchColumns"));
    connect(columns_, &NumberField::edited, this, [this](double v) {
        if (const auto n = roundedClamped(v, 0, 50))
            edit(QStringLiteral("batchColumns"), [n = *n](AppSettings& s) { s.batchColumns = n; });
    });
    addWidget(labeled(QStringLiteral("Columns (0 = auto-fit)"), columns_));
}

void BatchSection::sync(const AppSettings& s) {
    const bool copies = isSheetOfCopies(s.mode);
    const QString title = copies ? QStringLiteral("Sheet of numbered copies") : QStringLiteral("Serialization");
    if (this->title() != title) setTitle(title);
    const bool listed = runUsesList(s);
    const QString& help = copies ? kCopiesHelp : listed ? kListHelp : kRunHelp;
    if (help_->text() != help) help_->setText(help);
    setTextColor(help_, theme::secondaryText());
    syncList(s);
    // A listed run takes its serials and its count from the file.
    serialField_->setVisible(!listed);
    serial_->setStoredText(QString::fromStdString(s.data.serial));
    copiesField_->setVisible(copies);
    countField_->setVisible(!copies && !listed);
    if (copies)
        copies_->setValue(s.batchCopies);
    else
        count_->setValue(s.batchCount);
    showValue(pageFormat_, asInt(s.pageFormat));
    // A continuous roll has no page height to turn; the stored orientation waits for a sheet format.
    const bool sheet = !isContinuous(s.pageFormat);
    orientationField_->setVisible(sheet);
    if (sheet) showValue(orientation_, asInt(s.pageOrientation));
    columns_->setValue(s.batchColumns);
}

void BatchSection::syncList(const AppSettings& s) {
    // A sheet of copies numbers its copies; only a run reads a list.
    const bool run = isSerialized(s.mode) && !isSheetOfCopies(s.mode);
    list_->setVisible(run);
    if (!run) return;
    const bool listed = runUsesList(s);
    useCounter_->setVisible(listed);
    listLine_->setVisible(listed);
    if (!listed) return;
    const std::string path = s.listPath.value_or(std::string());
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    listLine_->setToolTip(QString::fromStdString(path));
    // The parse is cached for the file as it is on disk, so this reads the file once per change of it.
    const auto loaded = loadItemList(path);
    if (!loaded) {
        listLine_->setText(QString::fromStdString(loaded.error().message));
        setTextColor(listLine_, theme::error());
        return;
    }
    const std::size_t rows = (*loaded)->rows.size();
    listLine_->setText(QStringLiteral("Items from %1 \u2014 %2")
                           .arg(name, rows == 1 ? QStringLiteral("1 item") : QStringLiteral("%L1 items").arg(rows)));
    setTextColor(listLine_, theme::secondaryText());
}

// --- Print ------------------------------------------------------------------------------------------

PrintSection::PrintSection(StoreBridge& bridge) : SettingsSection(QStringLiteral("Print"), bridge) {
    dpi_ = numberField(QStringLiteral("dpi"), QStringLiteral("DPI"));
    connect(dpi_, &NumberField::edited, this,
            [this](double v) { edit(QStringLiteral("dpi"), [v](AppSettings& s) { s.dpi = v; }); });
    addWidget(labeled(QStringLiteral("Resolution"), dpi_));

    xDimension_ = numberField(QStringLiteral("xDimensionMm"), QStringLiteral("mm"));
    connect(xDimension_, &NumberField::edited, this,
            [this](double v) { edit(QStringLiteral("xDimensionMm"), [v](AppSettings& s) { s.xDimensionMm = v; }); });
    addWidget(labeled(QStringLiteral("X-dimension (module / narrow bar)"), xDimension_));

    barHeight_ = numberField(QStringLiteral("barHeightMm"), QStringLiteral("mm"));
    connect(barHeight_, &NumberField::edited, this,
            [this](double v) { edit(QStringLiteral("barHeightMm"), [v](AppSettings& s) { s.barHeightMm = v; }); });
    barHeightField_ = labeled(QStringLiteral("Bar height"), barHeight_);
    addWidget(barHeightField_);

    // Where the symbols will be scanned: the readout then checks the sizes GS1 sets for it.
    application_ = enumPopup(QStringLiteral("application"), kGs1Applications, &AppSettings::application);
    application_->setToolTip(QStringLiteral(
        "The GS1 symbol specification table the readout checks the X-dimension and bar height against."));
    addWidget(labeled(QStringLiteral("Application"), application_));
}

void PrintSection::sync(const AppSettings& s) {
    showNumber(dpi_, s.dpi, s.safeDpi(), 36, 1200, QStringLiteral("The resolution"), QStringLiteral(" DPI"), QString());
    showNumber(xDimension_, s.xDimensionMm, s.safeXDimensionMm(), 0.05, 5, QStringLiteral("The X-dimension"),
               QStringLiteral(" mm"));
    barHeightField_->setVisible(use1D(s.mode));
    if (use1D(s.mode))
        showNumber(barHeight_, s.barHeightMm, s.safeBarHeightMm(), 1, 300, QStringLiteral("The bar height"),
                   QStringLiteral(" mm"));
    showValue(application_, asInt(s.application));
}

// --- Rulers -----------------------------------------------------------------------------------------

RulersSection::RulersSection(StoreBridge& bridge) : SettingsSection(QStringLiteral("Rulers"), bridge) {
    onScreen_ = checkRow(QStringLiteral("Show rulers around the preview"), QStringLiteral("rulersOnScreen"));
    connect(onScreen_, &QCheckBox::clicked, this, [this](bool on) {
        edit(QStringLiteral("rulersOnScreen"), [on](AppSettings& s) { s.rulersOnScreen = on; });
    });
    addWidget(onScreen_);
    addSpacing(6);
    inExports_ = checkRow(QStringLiteral("Include rulers in PNG / PDF exports"), QStringLiteral("rulersInExports"));
    connect(inExports_, &QCheckBox::clicked, this, [this](bool on) {
        edit(QStringLiteral("rulersInExports"), [on](AppSettings& s) { s.rulersInExports = on; });
    });
    addWidget(inExports_);
}

void RulersSection::sync(const AppSettings& s) {
    showChecked(onScreen_, s.rulersOnScreen);
    showChecked(inExports_, s.rulersInExports);
}

// --- Logo -------------------------------------------------------------------------------------------

LogoSection::LogoSection(StoreBridge& bridge) : SettingsSection(QStringLiteral("Logo"), bridge) {
    on_ = checkRow(QStringLiteral("Logo"), QStringLiteral("logo.on"));
    connect(on_, &QCheckBox::clicked, this, [this](bool on) { setLogo(on); });
    addWidget(on_);

    sized_ = group(8);
    size_ = popup(QStringLiteral("logo.size"));
    {
        Items items;
        for (const char* share : {"15", "20", "30", "40", "50"})
            items.push_back({QString::fromLatin1(share), QStringLiteral("%1% of error correction").arg(share)});
        items.push_back({QStringLiteral("manual"), QStringLiteral("Manual\u2026")});
        setItems(size_, items);
    }
    connect(size_, &QComboBox::activated, this, [this](int index) { chooseSize(index); });
    sized_->layout()->addWidget(labeled(QStringLiteral("Dead-space size"), size_));
    side_ = numberField(QStringLiteral("logo.sideMm"), QStringLiteral("mm"));
    connect(side_, &NumberField::edited, this, [this](double v) {
        if (const auto mm = clamped(v, 1, 100))
            edit(QStringLiteral("logo.sideMm"), [mm = *mm](AppSettings& s) { s.logoSideMm = mm; });
    });
    sideField_ = labeled(QStringLiteral("Dead-space side (mm)"), side_);
    sized_->layout()->addWidget(sideField_);
    addWidget(sized_);

    share_ = group(8, 4);
    shareLine_ = helpText({});
    shareLine_->setObjectName(QStringLiteral("logo.share"));
    share_->layout()->addWidget(shareLine_);
    verdict_ = helpText({});
    verdict_->setObjectName(QStringLiteral("logo.verdict"));
    share_->layout()->addWidget(verdict_);
    addWidget(share_);

    unticked_ = group(8);
    help_ = helpText(QStringLiteral(
        "Reserves a clean centre square in the 2D symbol for a logo \u2014 finder, timing and alignment patterns "
        "always show through. Pick an image from the toolbar to fill it."));
    help_->setObjectName(QStringLiteral("logo.help"));
    unticked_->layout()->addWidget(help_);
    addWidget(unticked_);
}

void LogoSection::setLogo(bool on) {
    // Two steps under one key, one undo step: the automatic side depends on the budget stored first.
    const QString key = QStringLiteral("logo.on");
    edit(key, [on](AppSettings& s) {
        s.logoManual = false;
        if (on) s.logoEcBudget = s.logoEcShare;
    });
    const double side = on ? *bridge_.workspace().autoLogoSide.get() : 0.0;
    edit(key, [side](AppSettings& s) { s.logoSideMm = side; });
}

void LogoSection::chooseSize(int index) {
    const QString key = QStringLiteral("logo.size");
    const QString value = size_->itemData(index).toString();
    if (value == QStringLiteral("manual")) {
        edit(key, [](AppSettings& s) { s.logoManual = true; });
        return;
    }
    const double share = value.toInt() / 100.0;
    edit(key, [share](AppSettings& s) {
        s.logoManual = false;
        s.logoEcShare = share;
        s.logoEcBudget = share;
    });
    const double side = *bridge_.workspace().autoLogoSide.get();
    edit(key, [side](AppSettings& s) { s.logoSideMm = side; });
}

void LogoSection::sync(const AppSettings& s) {
    const bool ticked = s.logoSideMm > 0;
    showChecked(on_, ticked);
    sized_->setVisible(ticked);
    unticked_->setVisible(!ticked);
    if (!ticked) {
        setTextColor(help_, theme::secondaryText());
        return;
    }
    QString shown;
    if (s.logoManual)
        shown = QStringLiteral("manual");
    else if (std::isfinite(s.logoEcShare))
        shown = QString::number(std::llround(s.logoEcShare * 100));
    showValue(size_, shown);
    sideField_->setVisible(s.logoManual);
    if (s.logoManual) side_->setValue(s.logoSideMm);
}

void LogoSection::showShare(const AppSettings& s, std::optional<double> shareUsed) {
    const bool shown = s.logoSideMm > 0 && shareUsed && std::isfinite(*shareUsed);
    share_->setVisible(shown);
    if (!shown) return;
    const double b = *shareUsed;
    shareLine_->setText(QStringLiteral("Dead-space \u2248 %1 mm \u00b7 uses \u2248 %2% of the symbol\u2019s "
                                       "error-correction capacity.")
                            .arg(s.logoSideMm, 0, 'f', 1)
                            .arg(std::llround(b * 100)));
    setTextColor(shareLine_, theme::secondaryText());
    if (b >= 1) {
        verdict_->setText(QStringLiteral(
            "The dead-space destroys more data than the error correction can recover \u2014 the code will NOT scan. "
            "Shrink the dead-space or raise the error-correction level."));
        setTextColor(verdict_, theme::error());
    } else if (b > 0.5) {
        verdict_->setText(QStringLiteral(
            "Over half the error correction is spent on the dead-space. A perfect print will scan, but little margin "
            "is left for real-world damage \u2014 print defects, scuffs, fading or curvature can make the code "
            "unreadable."));
        setTextColor(verdict_, theme::warning());
    } else {
        verdict_->setText(QStringLiteral(
            "At least half the error correction stays available to absorb real-world damage (print defects, scuffs, "
            "fading) \u2014 readability stays robust."));
        setTextColor(verdict_, theme::ok());
    }
}

}  // namespace kavelo::ui::inputs
