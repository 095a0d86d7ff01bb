// Synthetic model files of any size for benchmarks: every kind of element the host knows, laid out
// in diagrams, deterministic for a given shape and seed.
//
//   simhost::ModelShape shape = simhost::ModelShape::Reference().Scaled(10);
//   std::ofstream out("big.json");
//   simhost::ModelCounts counts = simhost::WriteGeneratedModel(shape, out);
//
// The logical view holds `packages` packages of `classes` classes each; every class has its
// attributes and operations, a class derives from the one before it within a chain, and every
// `stateMachineEvery`-th class has a state machine with its state diagram. Each package has one
// class diagram of its classes (with the generalizations between them), its capsules (a structure
// with ports, capsule roles and connectors, a collaboration diagram and a state machine), protocols
// (signals and an interaction with its sequence diagram) and use cases (a collaboration, an
// interaction and an analysis state machine with its activity diagram). Associations and class
// dependencies join classes chosen at random across the model. The component view has a component
// per package, grouped into component packages with their diagrams; the deployment view a processor
// per `packagesPerNode` packages running their components, with devices and a deployment diagram.
//
// Two shapes stress what grows with the width of one part of a model: WideStateMachine, one machine
// of many sibling states, and NotesToStateDiagrams, many notes that link state diagrams.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#pragma GCC visibility push(default)

namespace simhost {

struct ModelShape {
    int packages = 50;
    int classes = 40;    // per package, at least one
    int attributes = 5;  // per class
    int operations = 5;  // per class
    int parameters = 1;  // per operation
    int chain = 40;      // classes per generalization chain within a package (0: no generalizations)
    int associations = 100;
    int dependencies = 50;      // class dependencies
    int stateMachineEvery = 10; // every n-th class of a package has a state machine (0: none)
    int states = 10;            // per state machine
    std::string stateName;      // when not empty, the name of every state (siblings of one name)
    int statesDrawn = -1;       // the states a state diagram shows at most; all when negative
    bool classDiagrams = true;  // one per package, showing its classes
    int capsules = 1;           // per package
    int protocols = 1;          // per package
    int useCases = 1;           // per package
    int linkedNotes = 0;        // per class diagram: notes, one on another, that link the state
                                // diagram of the package's first state machine
    int packagesPerComponentPackage = 10;
    int packagesPerNode = 10; // logical packages whose components one processor runs
    int devicesPerNode = 2;
    std::uint64_t seed = 1;

    // The reference model of the benchmark: 50 packages of 40 classes (the defaults above).
    static ModelShape Reference() { return {}; }
    // The same model with `factor` times as many packages, associations and dependencies (at least
    // one package).
    ModelShape Scaled(double factor) const;
    // One class, without members, whose state machine has `states` sibling states (each named
    // `stateName` when it is not empty); its diagram shows ten of them. No other classifiers, no
    // relations, no class diagram.
    static ModelShape WideStateMachine(int states, const std::string& stateName);
    // `notes` classes without members, in packages of 40, the last of each package with a state
    // machine of three states; each package's class diagram holds a note for each of its classes,
    // linked to that machine's diagram. No other classifiers and no relations.
    static ModelShape NotesToStateDiagrams(int notes);
};

// What a generated file holds.
struct ModelCounts {
    long objects = 0;  // every object of the file, collections written as arrays not counted
    long elements = 0; // model elements (packages, classifiers, members, relations, states ...)
    long diagrams = 0;
};

// Writes the model file; the output is the same for the same shape.
ModelCounts WriteGeneratedModel(const ModelShape& shape, std::ostream& out);

} // namespace simhost

#pragma GCC visibility pop
