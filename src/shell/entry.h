#pragma once

// The scaling policy of the program's windows. Must run before the application object exists.
void setHighDpiPolicy();
