#include "client/web/run_web_modal.h"

// The toolkit's modal loop already does all of it, and WebKitGTK paints its views from that same
// loop, so nothing needs repainting by hand.
int RunWebModal(CWindowWnd& window) { return static_cast<int>(window.ShowModal()); }
