/*
 * Builds a table of labels once and afterwards only rewrites their texts, colours and visibility.
 * The constructor creates the labels as children of the panel, so Qt deletes them with it, and
 * ends by putting them into the empty state. Showing a summary starts from that same state, so
 * nothing of the previous file can remain in a cell that the new one leaves alone. The region
 * order bootloader, application, information block is shared by the enum, the name arrays, the row
 * array and the summary loop, and has to change in all of them together.
 */
#include "imagepanel.h"

#include "imagesummary.h"

#include <QGridLayout>
#include <QLabel>

namespace {

enum RowIndex { BootloaderRow, ApplicationRow, InfoRow };
const char* const RowNames[3] = {"Bootloader", "Application", "Info"};
const char* const RowTitles[3] = {"Bootloader", "Application", "Information block"};
const char* const ColumnNames[5] = {"First", "Last", "Size", "Gaps", "Stored"};
const char* const ColumnTitles[5] = {"First address", "Last address", "Size", "Gaps", "Stored size"};

const QString Nothing = QStringLiteral("–");
const QString WarningStyle = QStringLiteral("color: rgb(176, 0, 0);");

QLabel* cell(QWidget* parent, const QString& name, const QString& text = Nothing) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// An empty style sheet gives the label back its inherited look, so a warning colour does not
// outlast its file.
void setWarning(QLabel* label, bool warn) {
    label->setStyleSheet(warn ? WarningStyle : QString());
}

} // namespace

ImagePanel::ImagePanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Image in the file"), parent) {
    setObjectName(QStringLiteral("groupBoxImage"));
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    for (int c = 0; c < 5; ++c) {
        QLabel* title = cell(this, QStringLiteral("labelImage%1").arg(ColumnNames[c]), ColumnTitles[c]);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        grid->addWidget(title, 0, c + 1);
    }
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(cell(this, QStringLiteral("label%1").arg(RowNames[r]), RowTitles[r]), r + 1, 0);
        // Pointers to the members let one loop fill the struct; their order has to be that of
        // ColumnNames, or values land under the wrong title.
        QLabel** cells[5] = {&rows[r].first, &rows[r].last, &rows[r].size, &rows[r].gaps, &rows[r].stored};
        for (int c = 0; c < 5; ++c) {
            *cells[c] = cell(this, QStringLiteral("label%1%2").arg(RowNames[r], ColumnNames[c]));
            grid->addWidget(*cells[c], r + 1, c + 1);
        }
    }
    storedFields = cell(this, QStringLiteral("labelStoredFields"));
    checksums = cell(this, QStringLiteral("labelChecksums"));
    warnings = cell(this, QStringLiteral("labelWarnings"));
    // Long lines wrap rather than widen the dialog.
    storedFields->setWordWrap(true);
    warnings->setWordWrap(true);
    warnings->setStyleSheet(WarningStyle);
    grid->addWidget(storedFields, 4, 0, 1, 6);
    grid->addWidget(checksums, 5, 0, 1, 6);
    grid->addWidget(warnings, 6, 0, 1, 6);
    // Column 5, the stored sizes, takes all the spare width, which keeps the other columns
    // together at the left.
    grid->setColumnStretch(5, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    clear();
}

void ImagePanel::clear() {
    for (Row& row : rows)
        for (QLabel* label : {row.first, row.last, row.size, row.gaps, row.stored}) {
            label->setText(Nothing);
            setWarning(label, false);
        }
    storedFields->setText(QStringLiteral("No file loaded."));
    checksums->clear();
    checksums->hide();
    warnings->clear();
    warnings->hide();
}

void ImagePanel::showSummary(const ImageSummary& s) {
    clear();
    const RegionSummary* regions[3] = {&s.bootloader, &s.application, &s.info};
    for (int r = 0; r < 3; ++r) {
        const RegionSummary& region = *regions[r];
        Row& row = rows[r];
        // The remaining cells of a missing region keep the dash that clear() put there.
        if (!region.found) {
            row.first->setText(QStringLiteral("not in the file"));
            continue;
        }
        row.first->setText(hexText(region.first));
        row.last->setText(hexText(region.last));
        row.size->setText(QStringLiteral("%1 bytes").arg(region.size));
        row.gaps->setText(QString::number(region.gaps));
    }
    // Stored sizes come from the information block, so they are shown even for a region the file
    // lacks. The warning colour needs both, since without the region there is no size to disagree
    // with.
    if (s.info.found) {
        rows[BootloaderRow].stored->setText(storedSizeText(s.storedBootloader.size));
        rows[ApplicationRow].stored->setText(storedSizeText(s.storedApplication.size));
        setWarning(rows[BootloaderRow].stored, s.bootloader.found && !s.bootloaderSizeMatches);
        setWarning(rows[ApplicationRow].stored, s.application.found && !s.applicationSizeMatches);
        storedFields->setText(
            QStringLiteral("Bootloader version %1, information word %2; "
                           "application version %3, information word %4")
                .arg(hexText(s.storedBootloader.version, 2), hexText(s.storedBootloader.word),
                     hexText(s.storedApplication.version, 2), hexText(s.storedApplication.word)));
    } else {
        storedFields->setText(QStringLiteral("No information block: no stored sizes, versions or "
                                             "information words."));
    }
    // The first address turns red when the application was found at a nonzero offset.
    setWarning(rows[ApplicationRow].first, s.application.found && s.applicationOffset != 0);
    checksums->setText(QStringLiteral("Records with a wrong checksum: %1").arg(s.wrongChecksums));
    setWarning(checksums, s.wrongChecksums > 0);
    checksums->show();
    const QStringList w = imageWarnings(s);
    warnings->setText(w.join(QLatin1Char('\n')));
    // A hidden label takes no height in the grid, so a file without warnings leaves no blank line.
    warnings->setVisible(!w.isEmpty());
}
