// Workspace, Data and Symbology: what is encoded and in which symbol.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/gs1/ai_table.h"
#include "core/gs1/element_string.h"
#include "core/gs1/gs1_rules.h"
#include "core/gs1/gtin.h"
#include "core/gs1/sgtin.h"
#include "core/gs1/sscc.h"
#include "core/model/use_presets.h"
#include "ui/ai_rows_editor.h"
#include "ui/controls/labeled_field.h"
#include "ui/controls/number_field.h"
#include "ui/controls/plain_text_field.h"
#include "ui/inputs_sections.h"
#include "ui/inputs_widgets.h"
#include "ui/store_bridge.h"
#include "ui/theme.h"

namespace kavelo::ui::inputs {

namespace {

// The payload as the box shows it: an SGTIN-96 tag URI with its 96-bit EPC binary on the next line,
// what an RFID encoder writes for it.
QString payloadShown(const DataSourceInput& d, const std::string& payload) {
    QString shown = QString::fromStdString(payload);
    if (d.kind != DataSourceKind::sgtin || d.sgtinFormat != SgtinFormat::sgtin96 || !d.serialize) return shown;
    try {
        shown +=
            QChar(QChar::LineSeparator) + QStringLiteral("EPC ") + QString::fromStdString(Sgtin::epcBinaryHex(payload));
    } catch (const FormatError&) {
        // A resolved SGTIN-96 payload always has a binary form; without one the URI stands alone.
    }
    return shown;
}

// The other forms of GS1 data beside what the symbol carries: the element string with its FNC1
// separators marked (after every field without a predefined length but the last), the Digital Link
// and the human-readable line. Nothing for data that is not GS1 or does not resolve.
struct Gs1Forms {
    QString shown;  // the carried element string as drawn, or empty
    QStringList details;
};

Gs1Forms gs1Forms(const DataSourceInput& d, Gs1Payload carried) {
    if (carried == Gs1Payload::none) return {};
    std::vector<AiField> fields;
    try {
        fields = d.gs1Fields();
    } catch (const Error&) {
        return {};
    }
    QString marked;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        marked +=
            QStringLiteral("(%1)%2").arg(QString::fromStdString(fields[i].ai), QString::fromStdString(fields[i].value));
        if (i + 1 < fields.size() && !gs1::hasPredefinedLength(fields[i].ai))
            marked += QStringLiteral("\u2039FNC1\u203a");
    }
    QString link;
    try {
        link = QString::fromStdString(gs1::buildDigitalLink(d.digitalLinkDomain, fields));
    } catch (const Error&) {
        // Fields that form no link leave the line out; the readout names the reason.
    }
    Gs1Forms forms;
    if (carried == Gs1Payload::elementString) {
        forms.shown = marked;
        if (!link.isEmpty()) forms.details << link;
    } else {
        forms.details << marked;
    }
    forms.details << QStringLiteral("HRI ") + QString::fromStdString(humanReadableInterpretation(fields));
    return forms;
}

// The resolvers a Digital Link usually points at; any other origin is typed into the domain field.
struct ResolverPreset {
    const char* origin;
    const char* label;
};
constexpr std::array<ResolverPreset, 2> kResolverPresets{{
    {"https://id.gs1.org", "GS1 Resolver \u00b7 id.gs1.org"},
    {"https://resolver.kavelo.example", "Kavelo Resolver \u00b7 resolver.kavelo.example"},
}};
constexpr int kCustomResolver = static_cast<int>(kResolverPresets.size());

int resolverIndex(const std::string& domain) {
    for (int i = 0; i < kCustomResolver; ++i)
        if (domain == kResolverPresets[static_cast<std::size_t>(i)].origin) return i;
    return kCustomResolver;
}

bool acceptedGtinLength(int n) {
    return n == 8 || n == 12 || n == 13 || n == 14;
}

Items modeItems(bool withSerialModes) {
    Items items;
    for (const AppModeInfo& m : kAppModes) {
        const bool serialMode =
            m.value == AppMode::twoDSerial || m.value == AppMode::oneDSerial || m.value == AppMode::comboSerial;
        if (serialMode && !withSerialModes) continue;
        items.push_back({asInt(m.value), qs(m.label)});
    }
    return items;
}

// The formats a symbol of `symbology` carries as written: those whose payload is what the symbol
// would carry (a 2D symbol carries any of them, a GS1-128 only the element string, an EAN/UPC or a
// Code 128 the bare GTIN and so none). While the data does not resolve, every format stays on offer,
// and the stored one stays while it alone does not resolve, so that its error is not hidden.
std::vector<SgtinFormat> carriedFormats(const DataSourceInput& d, Symbology symbology) {
    std::vector<SgtinFormat> formats{SgtinFormat::elementString, SgtinFormat::digitalLink};
    // EPC tag URIs name a serialized trade item; a logistic unit is carried as "(00)…" or "…/00/…".
    if (d.serialize && d.kind == DataSourceKind::sgtin)
        formats.insert(formats.end(), {SgtinFormat::sgtin96, SgtinFormat::sgtin198});
    std::vector<SgtinFormat> carried;
    bool resolves = false;
    for (SgtinFormat f : formats) {
        DataSourceInput as = d;
        as.sgtinFormat = f;
        const Resolution r = as.resolve();
        resolves = resolves || r.payload.has_value();
        if (r.payload ? as.payloadFor(symbology) == r.payload : f == d.sgtinFormat) carried.push_back(f);
    }
    return resolves ? carried : formats;
}

Items formatItems(const std::vector<SgtinFormat>& formats) {
    Items items;
    for (SgtinFormat f : formats) items.push_back({asInt(f), qs(label(f))});
    return items;
}

}  // namespace

// --- SettingsSection --------------------------------------------------------------------------------

SettingsSection::SettingsSection(const QString& title, StoreBridge& bridge) : SectionCard(title), bridge_(bridge) {}

void SettingsSection::edit(const QString& key, const std::function<void(AppSettings&)>& change) {
    bridge_.update(key, [&change](const AppSettings& s) {
        AppSettings next = s;
        change(next);
        return next;
    });
}

void SettingsSection::editData(const QString& key, const std::function<void(DataSourceInput&)>& change) {
    edit(key, [&change](AppSettings& s) { change(s.data); });
}

// --- Workspace --------------------------------------------------------------------------------------

WorkspaceSection::WorkspaceSection(StoreBridge& bridge) : SettingsSection(QStringLiteral("Workspace"), bridge) {
    labelOn_ = checkRow(QStringLiteral("Label designer"), QStringLiteral("labelOn"));
    connect(labelOn_, &QCheckBox::clicked, this, [this](bool on) { setLabelDesigner(on); });
    addWidget(labelOn_);

    serialize_ = checkRow(QStringLiteral("Include serial (AI 21)"), QStringLiteral("data.serialize"));
    serialize_->setToolTip(QStringLiteral(
        "Adds a serial number (AI 21) to the GTIN, so each symbol names one item rather than the product."));
    connect(serialize_, &QCheckBox::clicked, this, [this](bool on) { setSerialize(on); });
    addWidget(serialize_);
    addSpacing(8);

    mode_ = popup(QStringLiteral("mode"));
    mode_->setAccessibleName(QStringLiteral("Mode"));
    connect(mode_, &QComboBox::activated, this, [this](int index) {
        const auto mode = static_cast<AppMode>(mode_->itemData(index).toInt());
        edit(QStringLiteral("mode"), [mode](AppSettings& s) { s.mode = mode; });
    });
    addWidget(mode_);
}

void WorkspaceSection::setLabelDesigner(bool on) {
    const QString key = QStringLiteral("labelOn");
    // The layout stays as the user made it: switching the designer off and on again loses nothing.
    edit(key, [on](AppSettings& s) { s.labelOn = on; });
    bridge_.selectLabelElement(std::nullopt);
}

void WorkspaceSection::setSerialize(bool on) {
    // One step: a mode that needs serials must not outlive the serials, not even for one undo step.
    edit(QStringLiteral("data.serialize"), [on](AppSettings& s) {
        s.data.serialize = on;
        if (on) return;
        if (s.data.sgtinFormat == SgtinFormat::sgtin96 || s.data.sgtinFormat == SgtinFormat::sgtin198)
            s.data.sgtinFormat = SgtinFormat::digitalLink;
        if (s.mode == AppMode::twoDSerial) s.mode = AppMode::twoD;
        if (s.mode == AppMode::oneDSerial) s.mode = AppMode::oneD;
        if (s.mode == AppMode::comboSerial) s.mode = AppMode::combo;
    });
}

void WorkspaceSection::sync(const AppSettings& s) {
    showChecked(labelOn_, s.labelOn);
    const bool gs1 = s.data.kind == DataSourceKind::sgtin;
    serialize_->setVisible(gs1);
    if (gs1) showChecked(serialize_, s.data.serialize);
    setItems(mode_, modeItems(!gs1 || s.data.serialize));
    showValue(mode_, asInt(s.mode));
}

// --- Data -------------------------------------------------------------------------------------------

DataSection::DataSection(StoreBridge& bridge) : SettingsSection(QStringLiteral("Data"), bridge) {
    preset_ = popup(QStringLiteral("data.preset"));
    {
        Items items{{-1, QStringLiteral("Choose a use\u2026")}};
        for (const UsePresetInfo& p : kUsePresets) items.push_back({asInt(p.value), qs(p.label)});
        setItems(preset_, items);
    }
    preset_->setToolTip(QStringLiteral(
        "Sets the AIs, symbology, format, size table and X-dimension a use asks for, as one step. Every field "
        "stays open to change afterwards."));
    connect(preset_, &QComboBox::activated, this, [this](int index) { choosePreset(index); });
    addWidget(labeled(QStringLiteral("Use for"), preset_));
    presetLine_ = helpText({});
    presetLine_->setObjectName(QStringLiteral("data.preset.line"));
    presetLine_->setContentsMargins(0, 0, 0, 12);
    presetLine_->hide();
    addWidget(presetLine_);

    kind_ = popup(QStringLiteral("data.kind"));
    setItems(kind_, {{asInt(DataSourceKind::sgtin), qs(label(DataSourceKind::sgtin))},
                     {asInt(DataSourceKind::sscc), qs(label(DataSourceKind::sscc))},
                     {asInt(DataSourceKind::rawText), qs(label(DataSourceKind::rawText))}});
    connect(kind_, &QComboBox::activated, this, [this](int index) {
        const auto kind = static_cast<DataSourceKind>(kind_->itemData(index).toInt());
        editData(QStringLiteral("data.kind"), [kind](DataSourceInput& d) { d.kind = kind; });
    });
    addWidget(labeled(QStringLiteral("Data source"), kind_));

    sscc_ = textField(QStringLiteral("data.sscc"));
    sscc_->setPlaceholderText(QStringLiteral("17 digits, or 18 with the check digit"));
    sscc_->setValidToolTip(QStringLiteral(
        "Serial Shipping Container Code: extension digit, company prefix and serial reference (17 digits); the "
        "check digit is added when it is left out."));
    connect(sscc_, &PlainTextField::edited, this, [this](const QString& text) {
        editData(QStringLiteral("data.sscc"), [sscc = text.toStdString()](DataSourceInput& d) { d.sscc = sscc; });
    });
    ssccField_ = labeled(QStringLiteral("SSCC"), sscc_);
    addWidget(ssccField_);
    ssccActions_ = new QWidget;
    ssccActions_->setObjectName(QStringLiteral("data.sscc.actions"));
    {
        auto* actions = new FlowLayout(ssccActions_);
        actions->setContentsMargins(0, 0, 0, 12);
        ssccFix_ = new PaddedButton(QStringLiteral("Fix check digit"), QStringLiteral("data.sscc.fix"));
        connect(ssccFix_, &QPushButton::clicked, this, [this] {
            if (fixedSscc_.isEmpty()) return;
            editData(QStringLiteral("data.sscc.fix"),
                     [sscc = fixedSscc_.toStdString()](DataSourceInput& d) { d.sscc = sscc; });
        });
        actions->addWidget(ssccFix_);
        ssccHint_ = new QLabel;
        ssccHint_->setObjectName(QStringLiteral("data.sscc.hint"));
        ssccHint_->setTextFormat(Qt::PlainText);
        ssccHint_->setWordWrap(true);
        actions->addWidget(ssccHint_);
    }
    addWidget(ssccActions_);

    gtinLength_ = popup(QStringLiteral("data.gtinLength"));
    {
        Items items;
        for (const char* body : {"9638507", "03600029145", "400638133393", "1234567890123"}) {
            const QString sample = qs(Gtin::withCheckDigit(body));
            items.push_back({static_cast<int>(sample.size()),
                             QStringLiteral("GTIN-%1 \u00b7 e.g. %2").arg(sample.size()).arg(sample)});
        }
        setItems(gtinLength_, items);
    }
    connect(gtinLength_, &QComboBox::activated, this, [this](int index) {
        const int length = gtinLength_->itemData(index).toInt();
        editData(QStringLiteral("data.gtinLength"), [length](DataSourceInput& d) { d.gtinLength = length; });
    });
    gtinLengthField_ = labeled(QStringLiteral("GTIN length"), gtinLength_);
    addWidget(gtinLengthField_);

    gtin_ = textField(QStringLiteral("data.gtin"));
    connect(gtin_, &PlainTextField::edited, this, [this](const QString& text) {
        editData(QStringLiteral("data.gtin"), [gtin = text.toStdString()](DataSourceInput& d) { d.gtin = gtin; });
    });
    gtinField_ = labeled(QStringLiteral("GTIN"), gtin_);
    addWidget(gtinField_);

    gtinActions_ = new QWidget;
    gtinActions_->setObjectName(QStringLiteral("data.gtin.actions"));
    auto* actions = new FlowLayout(gtinActions_);
    actions->setContentsMargins(0, 0, 0, 12);
    generate_ = new PaddedButton({}, QStringLiteral("data.gtin.generate"));
    generate_->setToolTip(QStringLiteral(
        "Makes up a GTIN with a valid check digit, for trials only. A real GTIN starts with your company "
        "prefix from GS1 and is assigned by your company."));
    connect(generate_, &QPushButton::clicked, this, [this] {
        const int length = bridge_.settings().data.gtinLength;
        if (!acceptedGtinLength(length)) return;
        const std::string gtin = Gtin::generate(length);
        editData(QStringLiteral("data.gtin.generate"), [&gtin](DataSourceInput& d) { d.gtin = gtin; });
    });
    actions->addWidget(generate_);
    fix_ = new PaddedButton(QStringLiteral("Fix check digit"), QStringLiteral("data.gtin.fix"));
    connect(fix_, &QPushButton::clicked, this, [this] {
        if (fixedGtin_.isEmpty()) return;
        editData(QStringLiteral("data.gtin.fix"),
                 [gtin = fixedGtin_.toStdString()](DataSourceInput& d) { d.gtin = gtin; });
    });
    actions->addWidget(fix_);
    hint_ = new QLabel;
    hint_->setObjectName(QStringLiteral("data.gtin.hint"));
    hint_->setTextFormat(Qt::PlainText);
    actions->addWidget(hint_);
    addWidget(gtinActions_);

    serial_ = textField(QStringLiteral("data.serial"));
    connect(serial_, &PlainTextField::edited, this, [this](const QString& text) {
        editData(QStringLiteral("data.serial"),
                 [serial = text.toStdString()](DataSourceInput& d) { d.serial = serial; });
    });
    serialField_ = labeled(QStringLiteral("Serial"), serial_);
    addWidget(serialField_);

    attributes_ = new AiRowsEditor;
    attributes_->onEdit = [this](const QString& key, const AiRowsEditor::Change& change) {
        editData(key, [&change](DataSourceInput& d) { change(d.attributes); });
    };
    attributes_->onStepEnd = [this] { bridge_.closeStep(); };
    attributesField_ = labeled(QStringLiteral("Further AIs"), attributes_);
    addWidget(attributesField_);

    format_ = popup(QStringLiteral("data.sgtinFormat"));
    connect(format_, &QComboBox::activated, this, [this](int index) {
        const auto format = static_cast<SgtinFormat>(format_->itemData(index).toInt());
        editData(QStringLiteral("data.sgtinFormat"), [format](DataSourceInput& d) { d.sgtinFormat = format; });
    });
    formatField_ = labeled(QStringLiteral("Format"), format_);
    addWidget(formatField_);

    prefix_ = numberField(QStringLiteral("data.companyPrefixLength"));
    connect(prefix_, &NumberField::edited, this, [this](double typed) {
        const auto length = roundedClamped(typed, 6, 12);
        if (!length) return;
        editData(QStringLiteral("data.companyPrefixLength"),
                 [n = *length](DataSourceInput& d) { d.companyPrefixLength = n; });
    });
    prefixField_ = labeled(QStringLiteral("Company prefix length"), prefix_);
    addWidget(prefixField_);

    epcFilter_ = popup(QStringLiteral("data.epcFilter"));
    {
        Items items;
        for (const EpcFilterInfo& f : kSgtinFilterValues)
            items.push_back({f.value, QStringLiteral("%1 \u00b7 %2").arg(f.value).arg(qs(f.label))});
        setItems(epcFilter_, items);
    }
    epcFilter_->setToolTip(QStringLiteral("What the tag is on, for readers that sort tags by it."));
    connect(epcFilter_, &QComboBox::activated, this, [this](int index) {
        const int filter = epcFilter_->itemData(index).toInt();
        editData(QStringLiteral("data.epcFilter"), [filter](DataSourceInput& d) { d.epcFilter = filter; });
    });
    epcFilterField_ = labeled(QStringLiteral("EPC filter"), epcFilter_);
    addWidget(epcFilterField_);

    hriBlock_ = popup(QStringLiteral("hriBlock"));
    {
        Items items;
        for (const HriBlockInfo& b : kHriBlocks) items.push_back({asInt(b.value), qs(b.label)});
        setItems(hriBlock_, items);
    }
    hriBlock_->setToolTip(QStringLiteral("The text printed under the 2D symbol."));
    connect(hriBlock_, &QComboBox::activated, this, [this](int index) {
        const auto block = static_cast<HriBlock>(hriBlock_->itemData(index).toInt());
        edit(QStringLiteral("hriBlock"), [block](AppSettings& s) { s.hriBlock = block; });
    });
    hriBlockField_ = labeled(QStringLiteral("Text under the code"), hriBlock_);
    addWidget(hriBlockField_);

    resolver_ = popup(QStringLiteral("data.resolver"));
    {
        Items items;
        for (const ResolverPreset& p : kResolverPresets) items.push_back({QString::fromUtf8(p.origin), qs(p.label)});
        items.push_back({QString(), QStringLiteral("Custom\u2026")});
        setItems(resolver_, items);
    }
    connect(resolver_, &QComboBox::activated, this, [this](int index) { chooseResolver(index); });
    resolverField_ = labeled(QStringLiteral("Resolver"), resolver_);
    addWidget(resolverField_);

    domain_ = textField(QStringLiteral("data.digitalLinkDomain"));
    connect(domain_, &PlainTextField::edited, this, [this](const QString& text) {
        editData(QStringLiteral("data.digitalLinkDomain"),
                 [domain = text.toStdString()](DataSourceInput& d) { d.digitalLinkDomain = domain; });
    });
    domainField_ = labeled(QStringLiteral("Digital Link domain"), domain_);
    addWidget(domainField_);

    rawText_ = textField(QStringLiteral("data.rawText"));
    connect(rawText_, &PlainTextField::edited, this, [this](const QString& text) {
        editData(QStringLiteral("data.rawText"), [raw = text.toStdString()](DataSourceInput& d) { d.rawText = raw; });
    });
    rawTextField_ = labeled(QStringLiteral("Text"), rawText_);
    addWidget(rawTextField_);

    payload_ = new PayloadBox;
    payload_->setObjectName(QStringLiteral("data.resolved"));
    addWidget(payload_);
}

void DataSection::chooseResolver(int index) {
    if (index >= 0 && index < kCustomResolver) {
        const std::string origin = kResolverPresets[static_cast<std::size_t>(index)].origin;
        editData(QStringLiteral("data.resolver"), [&origin](DataSourceInput& d) { d.digitalLinkDomain = origin; });
        return;
    }
    // "Custom…" stores nothing: the popup goes on naming the preset until the domain is edited, and the
    // domain field takes the focus so the custom origin can be typed straight away.
    showValue(resolver_, resolver_->itemData(resolverIndex(bridge_.settings().data.digitalLinkDomain)));
    domain_->setFocus(Qt::OtherFocusReason);
    domain_->selectAll();
}

void DataSection::syncGtinActions(const DataSourceInput& d) {
    const QString generate = QStringLiteral("Generate GTIN-%1").arg(d.gtinLength);
    if (generate_->accessibleName() != generate) generate_->setLabel(generate);
    generate_->setEnabled(acceptedGtinLength(d.gtinLength));

    // The field is framed red with the identifier's own reason while the GTIN cannot be used.
    try {
        (void)Gtin::normalize14(d.gtin);
        gtin_->setInvalid(false);
    } catch (const FormatError& e) {
        gtin_->setInvalid(true, QString::fromUtf8(e.what()));
    }

    // The hint follows what was typed, whatever GTIN length is chosen above.
    const QString t = QString::fromStdString(d.gtin).trimmed();
    const qsizetype n = t.size();
    bool digits = n == 8 || n == 12 || n == 13 || n == 14;
    for (qsizetype i = 0; digits && i < n; ++i) digits = t[i] >= u'0' && t[i] <= u'9';
    if (!digits) {
        fixedGtin_.clear();
        fix_->hide();
        hint_->hide();
        return;
    }
    const int expected = Gtin::checkDigit(t.left(n - 1).toStdString());
    if (t[n - 1].unicode() - u'0' == expected) {
        fixedGtin_.clear();
        fix_->hide();
        hint_->setText(QStringLiteral("\u2713 check digit valid"));
        setTextColor(hint_, theme::ok());
    } else {
        fixedGtin_ = t.left(n - 1) + QChar(u'0' + expected);
        fix_->show();
        hint_->setText(QStringLiteral("check digit should be %1").arg(expected));
        setTextColor(hint_, theme::error());
    }
    hint_->show();
}

void DataSection::choosePreset(int index) {
    const int value = preset_->itemData(index).toInt();
    if (value < 0) return;
    const auto preset = static_cast<UsePreset>(value);
    bridge_.closeStep();
    edit(QStringLiteral("data.preset"), [preset](AppSettings& s) { applyPreset(s, preset); });
    bridge_.closeStep();
    presetShown_ = value;
    syncPreset(bridge_.settings());
    // The first AI left to fill takes the focus, so the values can be typed straight away.
    const std::vector<AiField>& fields = bridge_.settings().data.attributes;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!fields[i].value.empty()) continue;
        if (auto* value = attributes_->findChild<QLineEdit*>(QStringLiteral("data.ai.%1.value").arg(i)))
            value->setFocus(Qt::OtherFocusReason);
        break;
    }
}

void DataSection::syncPreset(const AppSettings& s) {
    // The line says what the preset set while that still holds; once the kind, the size table or the
    // X-dimension is changed by hand it would no longer be true, and the choice goes back to none.
    bool holds = presetShown_ >= 0;
    if (holds) {
        const UsePresetPlan plan = presetPlan(static_cast<UsePreset>(presetShown_));
        holds = s.data.kind == plan.kind && s.application == plan.application && s.xDimensionMm == plan.xDimensionMm;
    }
    if (!holds) presetShown_ = -1;
    showValue(preset_, presetShown_);
    const QString line = holds ? qs(presetSummary(static_cast<UsePreset>(presetShown_))) : QString();
    if (presetLine_->text() != line) presetLine_->setText(line);
    setTextColor(presetLine_, theme::secondaryText());
    presetLine_->setVisible(holds);
}

void DataSection::syncSscc(const DataSourceInput& d) {
    // Framed red with the identifier's own reason while the SSCC cannot be used; 17 digits get their
    // check digit added when encoded, and a wrong one is offered put right.
    const std::string typed = d.sscc;
    QString problem, hint;
    QColor hintColour = theme::ok();
    fixedSscc_.clear();
    try {
        const std::string full = gs1::ssccWithCheckDigit(typed);
        const QString t = QString::fromStdString(typed).trimmed();
        if (t.size() == 17) {
            hint = QStringLiteral("check digit %1 added").arg(full.back());
            hintColour = theme::secondaryText();
        } else if (auto why = gs1::ssccProblem(t.toStdString())) {
            problem = QString::fromStdString(*why);
            fixedSscc_ = QString::fromStdString(full);
            hint = QStringLiteral("check digit should be %1").arg(full.back());
            hintColour = theme::error();
        } else {
            hint = QStringLiteral("\u2713 check digit valid");
        }
    } catch (const Error& e) {
        problem = QString::fromUtf8(e.what());
    }
    sscc_->setInvalid(!problem.isEmpty(), problem);
    ssccFix_->setVisible(!fixedSscc_.isEmpty());
    ssccHint_->setText(hint);
    setTextColor(ssccHint_, hintColour);
    ssccHint_->setVisible(!hint.isEmpty());
    ssccActions_->setVisible(!hint.isEmpty());
}

void DataSection::syncAttributes(const DataSourceInput& d) {
    const bool sscc = d.kind == DataSourceKind::sscc;
    const QStringList own =
        sscc ? QStringList{QStringLiteral("00")} : QStringList{QStringLiteral("01"), QStringLiteral("21")};
    // The rules the whole set breaks (an AI twice, one that needs another), checked with the identifier's
    // own fields beside the rows; each value's own rule is shown at its row or at the identifier.
    std::vector<AiField> all;
    if (sscc) {
        all.push_back({"00", d.sscc});
    } else {
        all.push_back({"01", d.gtin});
    }
    all.insert(all.end(), d.attributes.begin(), d.attributes.end());
    if (!sscc && d.serialize) all.push_back({"21", d.serial});
    std::vector<std::string> valueProblems;
    for (const AiField& f : all)
        if (auto p = gs1::aiValueProblem(f.ai, f.value)) valueProblems.push_back(*p);
    QStringList setProblems;
    for (const std::string& p : gs1::aiSetProblems(all)) {
        if (std::find(valueProblems.begin(), valueProblems.end(), p) != valueProblems.end()) continue;
        if (!setProblems.contains(qs(p))) setProblems << qs(p);
    }
    attributes_->sync(d.attributes, own, setProblems);
}

void DataSection::sync(const AppSettings& s) {
    const DataSourceInput& d = s.data;
    const bool gs1 = d.kind == DataSourceKind::sgtin;
    const bool sscc = d.kind == DataSourceKind::sscc;
    const bool gs1Data = gs1 || sscc;
    showValue(kind_, asInt(d.kind));
    syncPreset(s);

    ssccField_->setVisible(sscc);
    if (sscc) {
        sscc_->setStoredText(QString::fromStdString(d.sscc));
        syncSscc(d);
    } else {
        ssccActions_->setVisible(false);
    }

    gtinLengthField_->setVisible(gs1);
    gtinField_->setVisible(gs1);
    gtinActions_->setVisible(gs1);
    if (gs1) {
        showValue(gtinLength_, d.gtinLength);
        gtin_->setStoredText(QString::fromStdString(d.gtin));
        syncGtinActions(d);
    }

    // In serialized modes the serial is the start of the run and lives in that section.
    const bool serialShown = gs1 && d.serialize && !isSerialized(s.mode);
    serialField_->setVisible(serialShown);
    if (serialShown) serial_->setStoredText(QString::fromStdString(d.serial));

    attributesField_->setVisible(gs1Data);
    if (gs1Data) syncAttributes(d);

    // A combined label or the designer encodes both formats, so there is nothing to choose; a single
    // symbol offers the formats it can carry, and none when it carries the bare GTIN.
    const bool single = gs1Data && !isCombo(s.mode) && !s.labelOn;
    const std::vector<SgtinFormat> formats =
        single ? carriedFormats(d, use2D(s.mode) ? s.twoDSymbology : s.oneDSymbology) : std::vector<SgtinFormat>{};
    const bool formatShown = !formats.empty();
    // The format the symbol carries: the stored one when on offer, else the only one it can carry.
    SgtinFormat format = d.sgtinFormat;
    if (formatShown && std::find(formats.begin(), formats.end(), format) == formats.end()) format = formats.front();
    formatField_->setVisible(formatShown);
    if (formatShown) {
        setItems(format_, formatItems(formats));
        showValue(format_, asInt(format));
    }

    // The company prefix splits an EPC's identifier, and an SSCC's prefix from its serial reference.
    const bool epc = format == SgtinFormat::sgtin96 || format == SgtinFormat::sgtin198;
    const bool prefixShown = (formatShown && gs1 && d.serialize && epc) || sscc;
    prefixField_->setVisible(prefixShown);
    if (prefixShown) prefix_->setValue(d.companyPrefixLength);
    const bool filterShown = formatShown && gs1 && d.serialize && epc;
    epcFilterField_->setVisible(filterShown);
    if (filterShown) showValue(epcFilter_, d.epcFilter);
    // The pharmacist's lines are a product's (GTIN, serial, lot, expiry) under a 2D symbol.
    const bool hriShown = gs1 && use2D(s.mode) && !s.labelOn;
    hriBlockField_->setVisible(hriShown);
    if (hriShown) showValue(hriBlock_, asInt(s.hriBlock));

    const bool digitalLink =
        gs1Data && (isCombo(s.mode) || s.labelOn || (formatShown && format == SgtinFormat::digitalLink));
    resolverField_->setVisible(digitalLink);
    domainField_->setVisible(digitalLink);
    if (digitalLink) {
        showValue(resolver_, resolver_->itemData(resolverIndex(d.digitalLinkDomain)));
        domain_->setStoredText(QString::fromStdString(d.digitalLinkDomain));
    }

    rawTextField_->setVisible(!gs1Data);
    if (!gs1Data) {
        const QString caption =
            isSerialized(s.mode) ? QStringLiteral("Text (serial appended)") : QStringLiteral("Text");
        if (rawTextField_->label() != caption) rawTextField_->setLabel(caption);
        rawText_->setStoredText(QString::fromStdString(d.rawText));
    }

    // A single symbol shows what it carries: the element string of a GS1-128, the GTIN of an EAN-13.
    Resolution r = d.resolve();
    DataSourceInput shownAs = d;
    if (single && r.payload) {
        const Symbology symbology = use2D(s.mode) ? s.twoDSymbology : s.oneDSymbology;
        shownAs.sgtinFormat = format;
        if (auto carried = d.payloadFor(symbology))
            r.payload = std::move(carried);
        else if (auto why = d.carryError(symbology))
            r = Resolution{std::nullopt, std::move(why)};
    }
    // GS1 data that resolves may still break a rule the symbol's data must keep (an expiry date that is
    // no date): the box gives the reason, as it does for an identifier that does not resolve.
    if (r.payload && gs1Data) {
        const Symbology symbology = single ? (use2D(s.mode) ? s.twoDSymbology : s.oneDSymbology) : s.activeSymbology();
        const std::vector<std::string> problems = shownAs.gs1Problems(symbology);
        if (!problems.empty()) {
            QStringList lines;
            for (const std::string& p : problems) lines << QString::fromStdString(p);
            r = Resolution{std::nullopt, lines.join(QChar(QChar::LineSeparator)).toStdString()};
        }
    }
    if (r.payload) {
        const Symbology symbology = use2D(s.mode) ? s.twoDSymbology : s.oneDSymbology;
        const Gs1Payload kind = single                                        ? shownAs.gs1PayloadKind(symbology)
                                : d.sgtinFormat == SgtinFormat::elementString ? Gs1Payload::elementString
                                : d.sgtinFormat == SgtinFormat::digitalLink   ? Gs1Payload::digitalLink
                                                                              : Gs1Payload::none;
        const Gs1Forms forms = gs1Forms(d, kind);
        payload_->setContent(PayloadBox::Kind::payload, payloadShown(shownAs, *r.payload), forms.details, forms.shown);
    } else if (r.error)
        payload_->setContent(PayloadBox::Kind::error, QString::fromStdString(*r.error));
    else
        payload_->setContent(PayloadBox::Kind::empty, {});
}

// --- Symbology --------------------------------------------------------------------------------------

SymbologySection::SymbologySection(StoreBridge& bridge) : SettingsSection(QStringLiteral("Symbology"), bridge) {
    twoD_ = popup(QStringLiteral("twoDSymbology"));
    setItems(twoD_, {{asInt(Symbology::qrCode), qs(label(Symbology::qrCode))},
                     {asInt(Symbology::dataMatrix), qs(label(Symbology::dataMatrix))}});
    connect(twoD_, &QComboBox::activated, this, [this](int index) {
        const auto symbology = static_cast<Symbology>(twoD_->itemData(index).toInt());
        edit(QStringLiteral("twoDSymbology"), [symbology](AppSettings& s) { s.twoDSymbology = symbology; });
    });
    twoDField_ = labeled(QStringLiteral("2D symbology"), twoD_);
    addWidget(twoDField_);

    ecLevel_ = popup(QStringLiteral("ecLevel"));
    {
        Items items;
        for (const QrEcLevelInfo& l : kQrEcLevels)
            items.push_back(
                {asInt(l.value),
                 QStringLiteral("%1 \u00b7 %2%").arg(qs(l.label)).arg(std::lround(l.recoveryFraction * 100))});
        setItems(ecLevel_, items);
    }
    connect(ecLevel_, &QComboBox::activated, this, [this](int index) {
        const auto level = static_cast<QrEcLevel>(ecLevel_->itemData(index).toInt());
        edit(QStringLiteral("ecLevel"), [level](AppSettings& s) { s.ecLevel = level; });
    });
    ecLevelField_ = labeled(QStringLiteral("Error correction"), ecLevel_);
    addWidget(ecLevelField_);

    oneD_ = popup(QStringLiteral("oneDSymbology"));
    {
        Items items;
        for (Symbology s : symbologiesFor(false)) items.push_back({asInt(s), qs(label(s))});
        setItems(oneD_, items);
    }
    connect(oneD_, &QComboBox::activated, this, [this](int index) {
        const auto symbology = static_cast<Symbology>(oneD_->itemData(index).toInt());
        edit(QStringLiteral("oneDSymbology"), [symbology](AppSettings& s) { s.oneDSymbology = symbology; });
    });
    oneDField_ = labeled(QStringLiteral("1D symbology"), oneD_);
    addWidget(oneDField_);
}

void SymbologySection::sync(const AppSettings& s) {
    const bool twoD = use2D(s.mode);
    twoDField_->setVisible(twoD);
    if (twoD) showValue(twoD_, asInt(s.twoDSymbology));
    // Data Matrix fixes its own error correction.
    const bool ec = twoD && s.twoDSymbology == Symbology::qrCode;
    ecLevelField_->setVisible(ec);
    if (ec) showValue(ecLevel_, asInt(s.ecLevel));
    oneDField_->setVisible(use1D(s.mode));
    if (use1D(s.mode)) showValue(oneD_, asInt(s.oneDSymbology));
}

}  // namespace kavelo::ui::inputs
