// The card-base test cards, built into this program too.
#include "../../plugins/support/test_rack_cards.cpp"
