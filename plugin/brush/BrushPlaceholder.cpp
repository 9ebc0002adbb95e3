// Removed once the brush sources arrive.
