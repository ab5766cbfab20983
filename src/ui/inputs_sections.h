#pragma once
// The section cards of the inputs panel. Each card builds its controls once and re-syncs them from
// the stored records; every edit goes through the bridge under the control's own edit key.
#include <QComboBox>
#include <array>
#include <functional>
#include <optional>

#include "core/model/app_settings.h"
#include "core/model/label_spec.h"
#include "ui/controls/section_card.h"
#include "ui/inputs_widgets.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace kavelo::ui {

class Dialogs;
class LabeledField;
class NumberField;
class PlainTextField;
class StoreBridge;

namespace inputs {

class AiRowsEditor;
class PaddedButton;
class PayloadBox;

// A card that edits AppSettings.
class SettingsSection : public SectionCard {
public:
    SettingsSection(const QString& title, StoreBridge& bridge);

protected:
    void edit(const QString& key, const std::function<void(AppSettings&)>& change);
    void editData(const QString& key, const std::function<void(DataSourceInput&)>& change);

    // A popup of every row of an enumeration's table (the label shown, the value stored) whose choice
    // is stored into `field` as one edit under `key`.
    template <typename Row, std::size_t N, typename E>
    QComboBox* enumPopup(const QString& key, const std::array<Row, N>& table, E AppSettings::*field) {
        QComboBox* box = popup(key);
        Items items;
        for (const Row& row : table) items.push_back({asInt(row.value), qs(row.label)});
        setItems(box, items);
        connect(box, &QComboBox::activated, this, [this, box, key, field](int index) {
            const auto value = static_cast<E>(box->itemData(index).toInt());
            edit(key, [field, value](AppSettings& s) { s.*field = value; });
        });
        return box;
    }

    StoreBridge& bridge_;
};

// "Workspace": the label designer, serialization and the mode.
class WorkspaceSection : public SettingsSection {
public:
    explicit WorkspaceSection(StoreBridge& bridge);
    void sync(const AppSettings& s);

private:
    void setLabelDesigner(bool on);
    void setSerialize(bool on);

    QCheckBox* labelOn_;
    QCheckBox* serialize_;
    QComboBox* mode_;
};

// "Data": the data source and what it resolves to.
class DataSection : public SettingsSection {
public:
    explicit DataSection(StoreBridge& bridge);
    void sync(const AppSettings& s);

private:
    void syncGtinActions(const DataSourceInput& d);
    void syncSscc(const DataSourceInput& d);
    void syncAttributes(const DataSourceInput& d);
    void syncPreset(const AppSettings& s);
    void chooseResolver(int index);
    void choosePreset(int index);

    QComboBox* preset_;
    QLabel* presetLine_;
    int presetShown_ = -1;  // the preset whose line shows, while what it set still holds
    QComboBox* kind_;
    QComboBox* gtinLength_;
    LabeledField* gtinLengthField_;
    PlainTextField* gtin_;
    LabeledField* gtinField_;
    QWidget* gtinActions_;
    PaddedButton* generate_;
    QPushButton* fix_;
    QLabel* hint_;
    QString fixedGtin_;  // what "Fix check digit" stores
    PlainTextField* sscc_;
    LabeledField* ssccField_;
    QWidget* ssccActions_;
    QPushButton* ssccFix_;
    QLabel* ssccHint_;
    QString fixedSscc_;  // what the SSCC's "Fix check digit" stores
    PlainTextField* serial_;
    LabeledField* serialField_;
    AiRowsEditor* attributes_;
    LabeledField* attributesField_;
    QComboBox* format_;
    LabeledField* formatField_;
    NumberField* prefix_;
    LabeledField* prefixField_;
    QComboBox* epcFilter_;
    LabeledField* epcFilterField_;
    QComboBox* hriBlock_;
    LabeledField* hriBlockField_;
    QComboBox* resolver_;
    LabeledField* resolverField_;
    PlainTextField* domain_;
    LabeledField* domainField_;
    PlainTextField* rawText_;
    LabeledField* rawTextField_;
    PayloadBox* payload_;
};

// "Symbology": the 2D and 1D symbologies and the QR error correction.
class SymbologySection : public SettingsSection {
public:
    explicit SymbologySection(StoreBridge& bridge);
    void sync(const AppSettings& s);

private:
    QComboBox* twoD_;
    LabeledField* twoDField_;
    QComboBox* ecLevel_;
    LabeledField* ecLevelField_;
    QComboBox* oneD_;
    LabeledField* oneDField_;
};

// "Label layout": the arrangement of the combined label.
class ComboLayoutSection : public SettingsSection {
public:
    explicit ComboLayoutSection(StoreBridge& bridge);
    void sync(const AppSettings& s);

private:
    QComboBox* arrangement_;
    LabeledField* arrangementField_;
    NumberField* gap_;
    NumberField* padding_;
    LabeledField* paddingField_;
};

// "Label": the label designer's own layout, edited through the label spec.
class LabelDesignerSection : public SectionCard {
public:
    LabelDesignerSection(StoreBridge& bridge, Dialogs& dialogs);
    void sync(const LabelSpec& spec);

private:
    void mutate(const QString& key, const std::function<void(LabelSpec&)>& change);
    void pickBackground();

    StoreBridge& bridge_;
    Dialogs& dialogs_;
    QLabel* help_;
    NumberField* width_;
    NumberField* height_;
    PlainTextField* title_;
    QCheckBox* titleOn_;
    QCheckBox* hriOn_;
    NumberField* hriFont_;
    LabeledField* hriFontField_;
    QCheckBox* frameShown_;
    QCheckBox* framePrinted_;
    QCheckBox* snap_;
    QPushButton* removeBg_;
};

// "Sheet of numbered copies" / "Serialization": the run or the copies and the page they are laid out on.
class BatchSection : public SettingsSection {
public:
    BatchSection(StoreBridge& bridge, Dialogs& dialogs);
    void sync(const AppSettings& s);

private:
    void syncList(const AppSettings& s);

    Dialogs& dialogs_;
    PlainTextField* serial_;
    LabeledField* serialField_;
    QWidget* list_;  // the list's line and the Import list… / Use counter buttons, in a run
    QLabel* listLine_;
    QPushButton* import_;
    QPushButton* useCounter_;
    QLabel* help_;
    NumberField* copies_;
    LabeledField* copiesField_;
    NumberField* count_;
    LabeledField* countField_;
    QComboBox* pageFormat_;
    QComboBox* orientation_;
    LabeledField* orientationField_;
    NumberField* columns_;
};

// "Print": resolution and module size.
class PrintSection : public SettingsSection {
public:
    explicit PrintSection(StoreBridge& bridge);
    void sync(const AppSettings& s);

private:
    NumberField* dpi_;
    NumberField* xDimension_;
    NumberField* barHeight_;
    LabeledField* barHeightField_;
    QComboBox* application_;
};

// "Rulers".
class RulersSection : public SettingsSection {
public:
    explicit RulersSection(StoreBridge& bridge);
    void sync(const AppSettings& s);

private:
    QCheckBox* onScreen_;
    QCheckBox* inExports_;
};

// "Logo": the dead-space reserved in the 2D symbol.
class LogoSection : public SettingsSection {
public:
    explicit LogoSection(StoreBridge& bridge);
    void sync(const AppSettings& s);
    // The line on the share of the error correction the dead-space uses, and its verdict; none hides them.
    void showShare(const AppSettings& s, std::optional<double> shareUsed);

private:
    void setLogo(bool on);
    void chooseSize(int index);

    QCheckBox* on_;
    QWidget* sized_;  // the size choice and the side, while ticked
    QComboBox* size_;
    NumberField* side_;
    LabeledField* sideField_;
    QWidget* share_;  // the line and the verdict
    QLabel* shareLine_;
    QLabel* verdict_;
    QWidget* unticked_;  // the help text, while not ticked
    QLabel* help_;
};

}  // namespace inputs
}  // namespace kavelo::ui
