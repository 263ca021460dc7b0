#pragma once

// Shows a zone's envelope picture; repaints when the picture changes.

#include <QWidget>

#include "sampler/envelope_graph.h"

class TSamplerEnvelopeView : public QWidget {
public:
    explicit TSamplerEnvelopeView(QWidget* parent = nullptr);
    TSamplerInstrEnvGraph Graph;

protected:
    void paintEvent(QPaintEvent* event) override;
};
