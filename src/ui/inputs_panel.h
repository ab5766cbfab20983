#pragma once
#include <QScrollArea>
#include <QStringList>

class QLabel;

namespace kavelo::ui {

class Dialogs;
class StoreBridge;

namespace inputs {
class WorkspaceSection;
class DataSection;
class SymbologySection;
class ComboLayoutSection;
class LabelDesignerSection;
class BatchSection;
class PrintSection;
class RulersSection;
class LogoSection;
}  // namespace inputs

// The left sidebar: a scrolling column of section cards through which every setting of the workspace
// is edited. It holds no data of its own: its controls are built once and re-synced from the store
// after every change, and every edit goes through the bridge under the control's edit key (which is
// also the control's object name).
class InputsPanel : public QScrollArea {
    Q_OBJECT
public:
    InputsPanel(StoreBridge& bridge, Dialogs& dialogs, QWidget* parent = nullptr);
    ~InputsPanel() override;

    // The section cards currently shown, in order, by title (for tests and accessibility checks).
    QStringList shownSections() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void sync();
    void syncLabel();
    void syncLogoShare();
    void syncColours();

    StoreBridge& bridge_;
    QWidget* column_;
    inputs::WorkspaceSection* workspace_;
    inputs::DataSection* data_;
    inputs::SymbologySection* symbology_;
    inputs::ComboLayoutSection* comboLayout_;
    inputs::LabelDesignerSection* label_;
    inputs::BatchSection* batch_;
    inputs::PrintSection* print_;
    inputs::RulersSection* rulers_;
    inputs::LogoSection* logo_;
    QLabel* footer_;
    bool syncingColours_ = false;
};

}  // namespace kavelo::ui
