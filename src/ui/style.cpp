#include "style.h"

#include "resources.h"

QString commonStyleSheet() {
    initResources(); // the arrows and check boxes below are images of ours
    return QStringLiteral(R"(
QGroupBox {
    border: 1px solid #32414B;
    border-radius: 4px;
    margin-top: 12px;
    padding: 6px 4px 4px 4px;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 8px;
    padding: 0 3px;
}
QPushButton {
    background-color: rgb(85, 170, 255);
    color: black;
    border: 1px solid #32414B;
    border-radius: 4px;
    padding: 3px 10px;
}
QPushButton:hover { border: 1px solid #1464A0; }
QPushButton:pressed { background-color: rgb(60, 140, 230); }
QPushButton:disabled { background-color: rgb(228, 230, 229); color: rgb(120, 120, 120); }
QLineEdit, QSpinBox, QTimeEdit, QComboBox {
    border: 1px solid #32414B;
    border-radius: 4px;
    padding: 1px 4px;
    background-color: white;
}
QLineEdit:hover, QSpinBox:hover, QTimeEdit:hover, QComboBox:hover,
QLineEdit:focus, QSpinBox:focus, QTimeEdit:focus, QComboBox:focus {
    border: 1px solid #1464A0;
}
QLineEdit:disabled, QSpinBox:disabled, QTimeEdit:disabled, QComboBox:disabled {
    background-color: rgb(240, 240, 240);
    color: rgb(120, 120, 120);
}
QSpinBox::up-button, QTimeEdit::up-button { subcontrol-position: top right; width: 16px; border: none; }
QSpinBox::down-button, QTimeEdit::down-button { subcontrol-position: bottom right; width: 16px; border: none; }
QSpinBox::up-arrow, QTimeEdit::up-arrow { image: url(:/rc/up_arrow.png); width: 10px; height: 10px; }
QSpinBox::down-arrow, QTimeEdit::down-arrow { image: url(:/rc/down_arrow.png); width: 10px; height: 10px; }
QSpinBox::up-arrow:disabled, QTimeEdit::up-arrow:disabled { image: url(:/rc/up_arrow_disabled.png); }
QSpinBox::down-arrow:disabled, QTimeEdit::down-arrow:disabled { image: url(:/rc/down_arrow_disabled.png); }
QComboBox::drop-down { border: none; width: 18px; }
QComboBox::down-arrow { image: url(:/rc/down_arrow.png); width: 10px; height: 10px; }
/* The open list is a plain list, not a menu: a menu's entries take the box's own white
   background, and the highlighted one its white text as well. */
QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView {
    border: 1px solid #32414B;
    background-color: white;
    color: black;
    selection-background-color: rgb(85, 170, 255);
    selection-color: black;
    outline: 0;
}
QCheckBox::indicator { width: 16px; height: 16px; }
QCheckBox::indicator:unchecked { image: url(:/rc/checkbox_unchecked.png); }
QCheckBox::indicator:checked { image: url(:/rc/checkbox_checked.png); }
QCheckBox::indicator:checked:disabled { image: url(:/rc/checkbox_checked_disabled.png); }
QCheckBox::indicator:unchecked:disabled { image: url(:/rc/checkbox_unchecked_disabled.png); }
)");
}
