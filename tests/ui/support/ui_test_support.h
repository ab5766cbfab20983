#pragma once
#include <QImage>
#include <QString>
#include <QWidget>
#include <string>

namespace kavelo::test {

// The visible child widget with this accessible name (searched depth-first), or nullptr.
template <typename W = QWidget>
W* findByAccessibleName(QWidget* root, const QString& name) {
    for (W* w : root->findChildren<W*>()) {
        if (w->accessibleName() == name) return w;
    }
    return nullptr;
}

// Whether the widget would be shown if its top-level window were shown (isVisible needs a shown window).
bool shownInTree(const QWidget* w);

// What an independent decoder reads from the image (GS1 symbols with their "]Q3"-style identifier in
// front), or an empty string.
std::string decodeImage(const QImage& image);

}  // namespace kavelo::test
