// Scroll bars painted in bands: the same pixels, without the raster engine's threaded fills.
#pragma once

class QScrollBar;

// The raster engine hands any fill of 96 spans or more to the GUI thread pool, one task per
// 64 spans, and waits for them all. A vertical scroll bar as tall as a window is made of such
// fills (its groove, its slider, their outlines), so every paint of it costs dozens of thread
// wake-ups for a few microseconds of work each: most of a millisecond, about as much as the
// rows of the list beside it. Drawn band by band into a small image, one band shorter than
// the threshold at a time, each fill stays on the painting thread and the bar comes out the
// same, pixel for pixel.
//
// Gives the bar a style that wraps the application's own; the bar keeps its palette, its
// states and its size.
void paintInBands(QScrollBar *bar);
