/* A GUI host in C with a real X window: it shows a prepared report inside
 * its own window (ShowPreparedReport with the window's id), runs its main
 * loop for a while, and then ends in one of these orders:
 *   destroy       the instance is destroyed while the preview is embedded;
 *   closepreview  the embedded preview is closed first, then the instance;
 *   closehost     the host's window is destroyed first, then the instance.
 * Every order leaves the library usable: a second instance prepares again.
 *
 * Usage: test_adapter_embedhost MODE (DISPLAY names an X server). */
#include <X11/Xlib.h>
#include <glib.h>
#include <stdio.h>
#include <string.h>

#include "HostCheck.h"
#include "velmora.h"

static const char* const Template =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
    "<TvlxReport>\n"
    "  <TvlxReportPage Name=\"Page1\">\n"
    "    <TvlxMasterData Name=\"MasterData1\" Top=\"20\" Width=\"718\" Height=\"20\" RowCount=\"30\">\n"
    "      <TvlxMemoView Name=\"Line\" Width=\"300\" Height=\"18\" Text=\"Line [Line#]\"/>\n"
    "    </TvlxMasterData>\n"
    "  </TvlxReportPage>\n"
    "</TvlxReport>\n";

/* The host's main loop (the library's windows live in the same GLib
 * context) for about the given time. */
static void Pump(int milliseconds)
{
  const gint64 end = g_get_monotonic_time() + (gint64)milliseconds * 1000;
  while (g_get_monotonic_time() < end) {
    while (g_main_context_iteration(NULL, FALSE)) {
    }
    g_usleep(10000);
  }
}

/* Whether window lies inside ancestor in the X window tree. */
static int Inside(Display* display, Window window, Window ancestor)
{
  for (int depth = 0; depth < 32 && window; ++depth) {
    Window root = 0, parent = 0, *children = NULL;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == ancestor) return 1;
    if (parent == root) return 0;
    window = parent;
  }
  return 0;
}

static int Exists(Display* display, Window window)
{
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0;
}

/* X errors (a window already gone) are expected in some orders. */
static int IgnoreXError(Display* display, XErrorEvent* event)
{
  (void)display;
  (void)event;
  return 0;
}

static void PrepareAgain(void)
{
  VlInstance* vl = Init(NULL, 2, 1);
  CHECK(vl != NULL);
  if (!vl) return;
  CHECK(LoadFromString(vl, Template) == 1);
  CHECK(PrepareReport(vl, 0) == 1);
  CHECK(Destroy(vl) == 1);
}

int main(int argc, char** argv)
{
  if (argc < 2) {
    fprintf(stderr, "usage: %s destroy|closepreview|closehost\n", argv[0]);
    return 2;
  }
  const char* mode = argv[1];
  Display* display = XOpenDisplay(NULL);
  CHECK(display != NULL);
  if (!display) return 1;
  XSetErrorHandler(IgnoreXError);
  const Window host =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 900, 700, 0, 0, 0xffffff);
  XMapWindow(display, host);
  XSync(display, False);

  VlInstance* vl = Init(NULL, 1, 1);
  CHECK(vl != NULL);
  if (!vl) return 1;
  CHECK(LoadFromString(vl, Template) == 1);
  CHECK(PrepareReport(vl, 0) == 1);
  const int32_t form = ShowPreparedReport(vl, (uint32_t)host);
  CHECK(form > 0);
  Pump(300);
  XSync(display, False);
  CHECK(Inside(display, (Window)form, host));
  /* The preview shows the report's pages. */
  CHECK(Calc(vl, "PREVIEWFORM.NAV(-3)") == 1);
  CHECK(GetCargoNI(vl) == 1);

  if (strcmp(mode, "closepreview") == 0) {
    CHECK(Calc(vl, "PREVIEWFORM.PREVIEWCLOSE(-2)") == 1);
    Pump(200);
  } else if (strcmp(mode, "closehost") == 0) {
    XDestroyWindow(display, host);
    XSync(display, False);
    Pump(200);
  } else if (strcmp(mode, "destroy") != 0) {
    fprintf(stderr, "unknown mode %s\n", mode);
    return 2;
  }
  CHECK(Destroy(vl) == 1);
  Pump(200);
  XSync(display, False);
  /* The host's window is the host's: the library never destroys it. */
  if (strcmp(mode, "closehost") != 0) CHECK(Exists(display, host));

  PrepareAgain();
  if (strcmp(mode, "closehost") != 0) XDestroyWindow(display, host);
  XCloseDisplay(display);
  return failures ? 1 : 0;
}
