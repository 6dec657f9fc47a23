// Anchor for the embedded resources library; the resources themselves are
// compiled in by qt_add_resources.
