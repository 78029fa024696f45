/*
 * Builds one list of headed paragraphs and renders it twice: as rich text in the dialog's label,
 * and as plain text that needs no dialog. Both come from the same list, so a change to a paragraph
 * reaches both. The action ties the dialog to a window: it looks for a box among the window's
 * children and makes one only if there is none, so the window owns it and later triggers show it
 * again.
 */
#include "aboutbox.h"

#include "models.h"
#include "version.h"
#include "wirelog.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {
struct Paragraph {
    QString heading;
    QString body;
};

// What the box says, one paragraph a subject. The licence is the one the package's copyright
// file gives.
QVector<Paragraph> paragraphs() {
    // Names come from the model table, so a model added there is listed here too.
    QStringList profileFiles;
    for (const ModelInfo& m : models())
        profileFiles << QStringLiteral("%1 (%2)").arg(m.profileFile, m.name);
    // qVersion() is the Qt library loaded at run time and QT_VERSION_STR the one compiled against;
    // the two can differ.
    return {
        {QStringLiteral("DRELVO configuration tool"),
         QStringLiteral("Version %1").arg(QString::fromLatin1(DrelvoVersion))},
        {QStringLiteral("Qt"), QStringLiteral("Runs on Qt %1 (built with Qt %2).")
                                   .arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR))},
        {QStringLiteral("Licence"),
         QStringLiteral("Proprietary, all rights reserved. The program, its images and its documentation are "
                        "provided to users of DRELVO LED drivers for configuring those drivers.")},
        {QStringLiteral("Wire log"),
         QStringLiteral("Kept in memory while the program runs (the last %1 entries); nothing is written on its "
                        "own. Ctrl+L shows it, and its \"Save...\" writes it to the file you choose.")
             .arg(WireLog::DefaultCapacity)},
        {QStringLiteral("Profiles"),
         QStringLiteral("\"Save\" on a model window's tool bar writes the window's values to the folder you "
                        "choose, in a file named for the model: %1. The program keeps no settings of its own.")
             .arg(profileFiles.join(QStringLiteral(", ")))},
    };
}
} // namespace

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("About"));
    QString html;
    // The label parses this as HTML, so a < or & in a name must be escaped to show as itself.
    for (const Paragraph& p : paragraphs())
        html += QStringLiteral("<p><b>%1</b><br>%2</p>").arg(p.heading.toHtmlEscaped(), p.body.toHtmlEscaped());
    text = new QLabel(html, this);
    text->setObjectName(QStringLiteral("aboutText"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setMinimumWidth(420);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so its click arrives as rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
}

QString AboutBox::plainText() {
    QStringList lines;
    for (const Paragraph& p : paragraphs())
        lines << p.heading + QLatin1Char('\n') + p.body;
    return lines.join(QStringLiteral("\n\n"));
}

QAction* addAboutAction(QWidget* window) {
    auto* action = new QAction(QStringLiteral("About"), window);
    action->setObjectName(QStringLiteral("actionAbout"));
    action->setShortcut(QKeySequence::HelpContents);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setToolTip(QStringLiteral("The version, the licence, and where the files go (F1)"));
    window->addAction(action);
    QObject::connect(action, &QAction::triggered, window, [window] {
        // The empty name matches a box of any name. Closing only hides the box, so it is found
        // again here; one owned by a child window is passed over.
        auto* box = window->findChild<AboutBox*>(QString(), Qt::FindDirectChildrenOnly);
        if (!box) box = new AboutBox(window);
        box->show();
        box->raise();
        box->activateWindow();
    });
    return action;
}
