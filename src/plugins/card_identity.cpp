/*
 * Copies an identity record into a card, one name serving as both effect name and product text; a
 * null id or a parameter count not above 0 skips that setter.
 */
#include "plugins/card_identity.h"

#include "plugins/dsp_plugin_x.h"

namespace cards {

void SetIdentity(TDSPPLuginX& Card, const CardIdentity& Who)
{
    Card.EffectName = Card.ProductString = Who.Name;
    Card.Description = Who.Description;
    Card.VendorString = "Brenmoor";
    Card.Version = Who.Version;
    Card.HelpContext = Who.Help;
    if (Who.Id) Card.SetUniqueId(Who.Id[0], Who.Id[1], Who.Id[2], Who.Id[3]);
    if (Who.ParameterCount > 0) Card.SetParameterCount(Who.ParameterCount);
}

} // namespace cards
