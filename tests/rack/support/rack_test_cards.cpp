// The card test family of the plug-in tests, built into the rack's tests as well.
#include "../../plugins/support/test_rack_cards.cpp"
