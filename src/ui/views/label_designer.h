#pragma once
#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/sizing/symbol_image.h"
#include "core/symbols/barcode_factory.h"
#include "ui/controls/number_field.h"
#include "ui/store_bridge.h"
#include "ui/views/label_designer_math.h"

class QLabel;
class QPushButton;

namespace kavelo::ui {

// The label designer canvas: the current layout drawn at a screen scale with live symbols (painted by
// the same routine as the label exports, at the largest whole-pixel module that fits each rectangle),
// where a press selects an element, a drag moves it and a drag from its bottom-right corner changes
// its width. Without a mouse, Tab selects the elements in turn, the arrow keys nudge the selected one
// by a dot at the print resolution (Shift: 1 mm) and Delete hides it; its x, y, width and height are
// fields under the canvas. Edits go through the bridge, one undo step per drag, key press or field;
// the selection is view state. Under the canvas a line tells, for each placed symbol, the module it
// prints at the workspace's dpi, and a button brings back each element that was hidden.
class LabelDesigner : public QWidget {
    Q_OBJECT
public:
    explicit LabelDesigner(StoreBridge& bridge, QWidget* parent = nullptr);
    ~LabelDesigner() override;

    // The drawing surface (mouse input lands here), its scale in pixels per mm and where the label's
    // top-left corner lies in it. Empty message while the label is drawn.
    QWidget* canvas() const;
    double scale() const;
    // A fixed scale in px per mm (actual size on this screen), or none to fit the label to the canvas.
    void setFixedScale(std::optional<double> pxPerMm);
    std::optional<double> fixedScale() const { return fixedScale_; }
    QPointF labelOrigin() const;
    QString message() const { return message_; }
    QString placedSizeText() const;
    // The selected element's x, y, width and height in mm (hidden while nothing is selected).
    NumberField* field(label_canvas::Field which) const;

    // What the designer's edits of an element are called in the undo history, by element key.
    static QString moveKey(const std::string& element);
    static QString resizeKey(const std::string& element);

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Canvas;
    friend class Canvas;

    // One symbol as it is drawn: its configuration at the workspace's dpi and its modules.
    struct PlacedSymbol {
        std::string key;
        EncodeConfig config;
        Symbol symbol;
        ElRect rect;
        SymbolImage print;  // where the label image at the workspace's dpi puts it, in its dots
    };

    void refresh();
    void updatePlacedSize();
    void updateFields();
    void updateShowButtons();
    void editField(label_canvas::Field which, double value);
    bool keyPress(QKeyEvent* event);
    bool selectNext(bool backwards);
    void nudge(double dxMm, double dyMm);
    void hideSelected();
    std::optional<std::string> selectedShown() const;
    std::optional<double> aspectOf(const std::string& key) const;
    void writeBackArranged();
    void paintCanvas(QPainter& painter, const QRect& area);
    void pressAt(QPointF pos);
    void dragTo(QPointF pos);
    void release();
    void setRect(const QString& editKey, const std::string& key, const ElRect& rect);
    QPointF toMm(QPointF pos) const;

    StoreBridge& bridge_;
    Canvas* canvas_;
    std::optional<double> fixedScale_;
    QLabel* placedSize_;
    QWidget* fieldRow_;
    NumberField* fields_[4] = {};
    std::optional<double> pending_[4];  // typed into a field, not yet confirmed
    QWidget* showRow_;
    std::vector<std::pair<std::string, QPushButton*>> showButtons_;

    // What the last refresh prepared for drawing.
    QString message_;
    AppSettings settings_;
    LabelSpec drawn_;
    LabelNaturalSizes natural_;
    LabelTexts texts_;
    std::vector<PlacedSymbol> symbols_;
    std::shared_ptr<const LabelSpec> arrangedFrom_;  // the state an arranged copy was made from

    // Images read from disk, kept while their path stays the same.
    std::optional<std::string> bgPath_, logoPath_;
    QImage bg_, logo_;

    // The drag in progress.
    label_canvas::Press drag_;
};

}  // namespace kavelo::ui
