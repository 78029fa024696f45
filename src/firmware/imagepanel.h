#pragma once

#include <QGroupBox>

struct ImageSummary;
class QLabel;

// The firmware dialog's view of a loaded file: per region (bootloader, application, program
// information block) where it lies, its size and its gaps, what the information block records,
// and the warnings about the file, so that a user sees what would be sent before sending it.
// It only shows a summary; working it out is imagesummary's job.
class ImagePanel : public QGroupBox {
    Q_OBJECT
public:
    explicit ImagePanel(QWidget* parent = nullptr);

    void showSummary(const ImageSummary& summary);
    // Back to "no file loaded".
    void clear();

private:
    // One line of the table: a region and its cells, in the order of the columns.
    struct Row {
        QLabel* first;
        QLabel* last;
        QLabel* size;
        QLabel* gaps;
        QLabel* stored;
    };
    Row rows[3];
    QLabel* storedFields;
    QLabel* checksums;
    QLabel* warnings;
};
