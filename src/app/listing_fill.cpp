// FillListing and the listing's double-click.
#include "app/decimal_separator.h"
#include "app/listing_model.h"
#include "app/main_window.h"

// Refills the table from the world; a double-click first swaps positions and velocities, then
// refills it.
void TMainForm::FillListing() { listing_->Fill(world_, ListVelocities != 0, DecimalSeparator()); }

void TMainForm::VelonsTableDblClick() {
  ListVelocities = ListVelocities != 0 ? 0 : 1;
  FillListing();
}
