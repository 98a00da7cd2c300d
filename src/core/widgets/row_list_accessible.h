// What assistive technology is told of a RowListView, which paints its rows and their actions
// instead of building widgets: a list whose rows are its children, and each row's actions the
// row's children, named, with the role and the states a widget of their kind would have (a
// switch is a check box, the others buttons), pressed through their action like a click.
#pragma once

class QAccessibleInterface;
class RowListView;

namespace row_list_accessibility {

// Gives every RowListView its interface (a factory of QAccessible); once per process, from the
// view itself, so that no list can be left without it.
void install();

// The interface of the row `row` of `view`, or of that row's action `action` when it is 0 or
// more; null when there is none. The same interface for the same row and action as long as the
// row is listed (under the same key).
QAccessibleInterface *item(RowListView *view, int row, int action = -1);

} // namespace row_list_accessibility
