#pragma once

struct MainForm;
class StatusStrip;
class TwipsLayout;

// Places every control of the main window relative to the plot, once, while
// the window loads. The window is 800 pixels wide on any screen.
void layoutMainWindow(MainForm &form, StatusStrip &statusStrip, const TwipsLayout &twips);
