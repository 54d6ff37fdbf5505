#pragma once

// Qt's own file dialog gives assistive technology no name for its folder list ("Look in") and
// its file type list (its file name box is named by its label). Once this is called, every file
// dialog of the application names both after their labels when it is shown. Calling it again
// changes nothing.
void NameFileDialogLists();
