// DriverWindow: saving the values shown to a profile file and loading them back. Which keys a
// model has, and how a loaded value is tested, is in profile.h; here the keys meet the widgets,
// by their object names.

#include "driverwindow.h"

#include "prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>

void DriverWindow::slot_actionsavedConfig() {
    showStatus(QStringLiteral("Save config file"));
    const QString directory = Prompts::current().existingDirectory(
        this, QStringLiteral("Choose profile directory"), QDir::currentPath());
    if (directory.isEmpty()) return;
    const QFileInfo existing(profilePath(directory, model()));
    if (existing.isFile() &&
        !Prompts::current().confirm(
            this, TipTitle,
            QStringLiteral("%1 already exists in this folder. Replace it?").arg(existing.fileName()))) {
        showStatus(QStringLiteral("Profile not saved."));
        return;
    }
    if (!writeProfile(directory, model(), [this](const QString& name) { return profileValueOf(name); }))
        showStatus(QStringLiteral("Could not save profile."));
}

void DriverWindow::slot_actionloadconfig() {
    const QString path = Prompts::current().openFileName(
        this, QStringLiteral("Choose profile"), QDir::currentPath(), QStringLiteral("Setting files(*.ini)"));
    if (path.isEmpty()) {
        showStatus(QStringLiteral("Could not find profile."));
        return;
    }
    if (!QFileInfo::exists(path)) return;
    showStatus(QStringLiteral("Load saved config data."));
    const std::optional<QVector<ProfileSetting>> settings = readProfile(path, model());
    // Unreadable is not the same as empty: taking every default would show made-up values.
    if (!settings) {
        showStatus(QStringLiteral("Could not read profile."));
        return;
    }
    // Each change runs the widget's usual reaction: a channel box asks and writes, the address
    // mode resets the channel selectors before the file's own selector values follow.
    for (const ProfileSetting& setting : *settings)
        showFromProfile(setting);
}

QWidget* DriverWindow::formWidget(const QString& name) const {
    // Only the form: dialogs the window has opened may reuse object names.
    return centralWidget()->findChild<QWidget*>(name);
}

// A widget's value as the profile keeps it: a check state as a number, everything else as text.
QVariant DriverWindow::profileValueOf(const QString& name) const {
    QWidget* widget = formWidget(name);
    if (auto* box = qobject_cast<QCheckBox*>(widget)) return int(box->checkState());
    if (auto* spin = qobject_cast<QSpinBox*>(widget)) return QString::number(spin->value());
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return QString::number(combo->currentIndex());
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    return {};
}

void DriverWindow::showFromProfile(const ProfileSetting& setting) {
    QWidget* widget = formWidget(setting.widget);
    if (auto* box = qobject_cast<QCheckBox*>(widget))
        box->setCheckState(Qt::CheckState(std::get<int>(setting.value)));
    else if (auto* spin = qobject_cast<QSpinBox*>(widget))
        spin->setValue(std::get<int>(setting.value)); // held to the spin box's range
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentIndex(std::get<int>(setting.value));
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(std::get<QString>(setting.value));
}
