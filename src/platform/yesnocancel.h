#pragma once

// The answer to a Yes/No/Cancel question; a box closed without an answer is Cancel.
enum class TYesNoCancel { Yes, No, Cancel };
