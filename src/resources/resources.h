#pragma once

// Registers the images compiled into the program. They live in a static library, whose
// registration the linker would otherwise drop; every window calls this before it builds its
// form. Calling it again does nothing.
void initResources();
