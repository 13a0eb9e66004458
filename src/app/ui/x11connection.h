#pragma once

struct xcb_connection_t;

// The X server connection the program's windows are on; null where they are not on one.
xcb_connection_t *x11Connection();
